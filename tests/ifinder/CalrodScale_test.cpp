// The steps of the rod's scale measurement on hand-made profiles and positions.
#include "RodAnalysis.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include <gtest/gtest.h>

namespace {

// An analysis of a small dark frame, only there to bind the analyzer.
class CalrodSteps : public ::testing::Test {
protected:
    CalrodSteps() : frame(100, 4, 0, 0, environment)
    {
        for (int i = 0; i < 400; ++i)
            frame.append(1000);
        frame.setBayer(RawImage::gr);
        analysis = std::make_unique<FullAnalysis>(&frame, interfaces, results, environment);
        analyzer = std::make_unique<CalrodAnalyzer>(analysis.get());
        CalrodAnalyzerTestAccess::resetErrorRecord();
    }
    ~CalrodSteps() override { CalrodAnalyzerTestAccess::resetErrorRecord(); }

    static std::vector<double> line(int count, double first, double step)
    {
        std::vector<double> values;
        for (int k = 0; k < count; ++k)
            values.push_back(first + k * step);
        return values;
    }

    QuietDebug quiet;
    ImageEnvironment environment{44.75};
    BoxOInterfaces interfaces;
    OxelResultSet results{QStringLiteral("sample")};
    RawImage frame;
    std::unique_ptr<FullAnalysis> analysis;
    std::unique_ptr<CalrodAnalyzer> analyzer;
};

std::vector<double> padded(std::vector<double> values, size_t size, double fill)
{
    values.resize(size, fill);
    return values;
}

TEST_F(CalrodSteps, IdealizeWeighsTheSlopesAroundTheSteepestStep)
{
    // An even ramp (a = b) gives the first steepest step itself, rising or falling.
    std::vector<double> rising(40), falling(40);
    for (size_t i = 0; i < rising.size(); ++i) {
        rising[i] = 10.0 * double(i);
        falling[i] = 400 - rising[i];
    }
    EXPECT_DOUBLE_EQ(analyzer->idealize(15, rising, true), 5.0);
    EXPECT_DOUBLE_EQ(analyzer->idealize(15, falling, false), 5.0);
    // Steepest step 5 -> 6. Steeper after it: a = 45, b = 5, towards p + 1; steeper before it:
    // a = 30, b = 35, towards p - 1.
    std::vector<double> later = padded({0, 0, 0, 0, 0, 10, 60, 100}, 30, 100);
    EXPECT_DOUBLE_EQ(analyzer->idealize(5, later, true), 5.8);
    std::vector<double> earlier = padded({0, 0, 0, 0, 30, 70, 120, 130}, 30, 130);
    EXPECT_DOUBLE_EQ(analyzer->idealize(5, earlier, true), 5 + 60.0 / 65 - 1);
    EXPECT_DOUBLE_EQ(analyzer->idealize(-1, earlier, true), -1.0);
}

TEST_F(CalrodSteps, IdealizeReturnsTheStepWhenTheSlopesCancel)
{
    // Steepest step 4 -> 5 with a = (0 - 10) / 2 and b = (10 - 0) / 2: a + b = 0.
    std::vector<double> cancelling = padded({0, 0, 0, 0, 10, 110, 0}, 30, 0);
    const double position = analyzer->idealize(4, cancelling, true);
    EXPECT_TRUE(std::isfinite(position));
    EXPECT_DOUBLE_EQ(position, 4.0);
}

TEST_F(CalrodSteps, CalcWidthsDropsDuplicatesAndTrimsBothEnds)
{
    // A pair keeps one; of three equal neighbours two remain, and their width of 0 goes on.
    std::vector<double> positions{0, 45, 45, 90};
    std::vector<double> widths;
    analyzer->calcWidths(positions, widths);
    EXPECT_EQ(positions, (std::vector<double>{0, 45, 90}));
    positions = {0, 45, 90, 90, 90, 135};
    analyzer->calcWidths(positions, widths);
    EXPECT_EQ(positions, (std::vector<double>{0, 45, 90, 90, 135}));
    EXPECT_EQ(widths, (std::vector<double>{45, 45, 0, 45}));

    // The first two widths out of range take the first two positions with them.
    positions = {0, 30, 80, 125, 170};
    analyzer->calcWidths(positions, widths);
    EXPECT_EQ(positions, (std::vector<double>{80, 125, 170}));
    EXPECT_EQ(widths, (std::vector<double>{45, 45}));

    // Fifty-six positions keep the first 55.
    positions = line(56, 10, 44.75);
    analyzer->calcWidths(positions, widths);
    EXPECT_EQ(positions.size(), 55u);
    EXPECT_EQ(widths.size(), 54u);
    EXPECT_DOUBLE_EQ(positions.back(), 10 + 54 * 44.75);

    positions = {0, 10, 20, 30};
    EXPECT_THROW(analyzer->calcWidths(positions, widths), std::out_of_range);
}

TEST_F(CalrodSteps, ErrorsNameTheCountOrTheFirstBadWidth)
{
    std::vector<double> positions = line(54, 0, 44.75);
    std::vector<double> widths(53, 44.75);
    EXPECT_EQ(analyzer->errors(positions, widths), 0);
    EXPECT_EQ(CalrodAnalyzer::getErrorType(), CalrodAnalyzer::NO_ERRORS);

    widths[20] = 48.0;
    widths[30] = 39.0;
    EXPECT_EQ(analyzer->errors(positions, widths), 1);
    EXPECT_EQ(CalrodAnalyzer::getErrorString(),
              QStringLiteral("CAL ROD ANALYSIS FAILED - Local PPM width out of range, num/width:  20/48"));

    // Too few positions, with a bad width too: the width's text replaces the count's.
    positions.resize(52);
    EXPECT_EQ(analyzer->errors(positions, std::vector<double>(51, 44.75)), 1);
    EXPECT_EQ(CalrodAnalyzer::getErrorType(), CalrodAnalyzer::INTERFACE_COUNT_OUT_OF_RANGE);
    EXPECT_EQ(CalrodAnalyzer::getErrorString(),
              QStringLiteral("CAL ROD ANALYSIS FAILED - The number of interfaces is out of range:  52"));
    EXPECT_EQ(analyzer->errors(positions, widths), 1);
    EXPECT_EQ(CalrodAnalyzer::getErrorType(), CalrodAnalyzer::LOCAL_PPM_OUT_OF_RANGE);
}

TEST_F(CalrodSteps, AWidthThatIsNoNumberFailsTheMeasurement)
{
    std::vector<double> positions = line(54, 0, 44.75);
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        std::vector<double> widths(53, 44.75);
        widths[7] = bad;
        EXPECT_EQ(analyzer->errors(positions, widths), 1);
        EXPECT_EQ(CalrodAnalyzer::getErrorType(), CalrodAnalyzer::LOCAL_PPM_OUT_OF_RANGE);
        EXPECT_TRUE(CalrodAnalyzer::getErrorString().endsWith(QStringLiteral(" 7/") + QString::number(bad)));
    }
}

TEST_F(CalrodSteps, CalcPpmFindsTheLeastSquaresSlope)
{
    // Scales between the two seeds of a pair (42 and 42.5, 46 and 46.5) included.
    for (double scale : {40.2, 42.3, 43.5, 44.75, 46.4, 47.5}) {
        std::vector<double> positions = line(55, 17.3, scale);
        EXPECT_NEAR(analyzer->calcPPM(positions), scale, 1e-4) << scale;
    }
    // Alternating errors of a quarter pixel leave the slope where it was.
    std::vector<double> positions = line(55, 30, 44.75);
    for (size_t k = 0; k < positions.size(); ++k)
        positions[k] += k % 2 ? 0.25 : -0.25;
    EXPECT_NEAR(analyzer->calcPPM(positions), 44.75, 2e-3);

    std::vector<double> marks;
    analyzer->makeMarks(positions, marks);
    EXPECT_EQ(marks.size(), positions.size());
    EXPECT_EQ(marks.back(), 54.0);
    std::vector<double> onLine = line(5, 3, 2.0);
    std::vector<double> fiveMarks{0, 1, 2, 3, 4};
    EXPECT_DOUBLE_EQ(analyzer->calcResid(fiveMarks, onLine, 2.0), 0.0);
    EXPECT_DOUBLE_EQ(analyzer->calcResid(fiveMarks, onLine, 3.0), std::sqrt(2.5));
}

TEST_F(CalrodSteps, GetIntersectionsConfirmsEachCrossingOnce)
{
    // Square marks 40 samples long over 400 samples: an edge every 40 from 40 on; the sample
    // before each edge is the crossing, and an edge inside two windows comes twice.
    std::vector<double> profile(400);
    for (size_t i = 0; i < profile.size(); ++i)
        profile[i] = (i / 40) % 2 ? 3000 : 1000;
    const std::vector<double> crossings = analyzer->getIntersections(profile);
    std::vector<double> unique = crossings;
    unique.erase(std::unique(unique.begin(), unique.end()), unique.end());
    EXPECT_EQ(unique, (std::vector<double>{39, 79, 119, 159, 199, 239, 279, 319, 359}));
    EXPECT_GT(crossings.size(), unique.size());
    EXPECT_DOUBLE_EQ(analyzer->calcAverage(0, 118, profile), 1000 + 0.39 * 2000);
}

TEST_F(CalrodSteps, MeasureFocusAveragesEdgeSharpnessPerBand)
{
    // 100 columns make five bands of 20. Each edge's sharpness is half the rise across it.
    std::vector<double> profile(100, 0);
    for (size_t i = 0; i < profile.size(); ++i)
        profile[i] = double(i * i);
    std::vector<double> positions{5, 10, 25, 30, 45};
    analyzer->measureFocus(profile, positions);
    // Band 1: (|36 - 16| + |121 - 81|) / 2 / 2 = 15; 25 opens band 2 and is not counted, 30 is
    // (961 - 841) / 2 = 60; 45 opens band 3, which stays empty.
    EXPECT_EQ(analysis->focusQualities, (QList<double>{15, 60, 0}));
}

}  // namespace
