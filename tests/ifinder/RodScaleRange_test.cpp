// The whole analysis on rods whose marks run to the image's end, across the scales it measures
// and past them.
#include "RodAnalysis.h"

#include <gtest/gtest.h>

namespace {

class RodScaleRange : public ::testing::Test {
protected:
    void SetUp() override { CalrodAnalyzerTestAccess::resetErrorRecord(); }
    void TearDown() override { CalrodAnalyzerTestAccess::resetErrorRecord(); }
    QuietDebug quiet;
};

struct RodCase {
    double ppm;
    double firstEdge;
};

CalRodScene::Rod rodAt(const RodCase& c)
{
    CalRodScene::Rod rod;
    rod.pixelsPerMm = c.ppm;
    rod.firstEdge = c.firstEdge;
    return rod;
}

// From 42 to 47.3 pixels per millimetre, at several phases of the marks against the image's end,
// the rod is recognised and its scale measured within a thousandth. A row may cross at most 60
// edges, which a rod at 42 pixels per millimetre keeps only with its first edge past column 71.
// The rods at 47.0 from column 135 and at 47.3 from column 120 need their last marks near the
// image's end to show the 53 edges the measurement takes.
TEST_F(RodScaleRange, RodsUpTo47Point3AreMeasured)
{
    const RodCase cases[] = {{42.0, 80},   {42.0, 145},  {43.0, 40},   {44.0, 40},   {45.0, 40},
                             {46.0, 40},   {46.5, 55.0}, {47.0, 40},   {47.0, 23.6}, {47.0, 61.3},
                             {47.0, 135},  {47.3, 40},   {47.3, 30.5}, {47.3, 120}};
    for (const RodCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ppm << " px/mm, first edge " << c.firstEdge);
        CalrodAnalyzerTestAccess::resetErrorRecord();
        RodAnalysis frame{CalRodScene(rodAt(c))};
        EXPECT_EQ(frame.analysis->full(), FullAnalysis::CALROD);
        EXPECT_NEAR(frame.analysis->getCalRodPPM(), c.ppm, 1e-3);
        EXPECT_EQ(CalrodAnalyzer::getErrorType(), CalrodAnalyzer::NO_ERRORS);
    }
}

// Each edge is refined to within about half a pixel, so one mark of a rod from about 47.4 pixels
// per millimetre on measures wider than the largest local scale, 47.91: the rod step fails
// (code 10) with that width and the analysis reports an error. At 48 every mark is too wide and
// the step fails before it can name one.
TEST_F(RodScaleRange, RodsFrom47Point4AreRejected)
{
    const RodCase cases[] = {{47.45, 40}, {47.45, 61.3}, {47.8, 23.6}, {47.8, 40}, {48.0, 40}};
    for (const RodCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ppm << " px/mm, first edge " << c.firstEdge);
        CalrodAnalyzerTestAccess::resetErrorRecord();
        RodAnalysis frame{CalRodScene(rodAt(c))};
        ASSERT_EQ(frame.analysis->tCheck(), FullAnalysis::CALROD);
        CalrodAnalyzer step = frame.analyzer();
        EXPECT_EQ(step.start(), Analyzer::FAILED);
        EXPECT_FALSE(CalrodAnalyzer::isValid());
        EXPECT_EQ(frame.analysis->analyze(), FullAnalysis::ERROR);
        if (c.ppm >= 48.0)
            continue;
        EXPECT_EQ(CalrodAnalyzer::getErrorType(), CalrodAnalyzer::LOCAL_PPM_OUT_OF_RANGE);
        const QString text = CalrodAnalyzer::getErrorString();
        EXPECT_GT(text.section(QLatin1Char('/'), -1).toDouble(), 47.91) << text.toStdString();
    }
}

}  // namespace
