// Calibration rods rendered at known scales, recognised and measured; rods rendered to fail.
#include "RodAnalysis.h"
#include "DebugCapture.h"

#include "images/EmptyRotorScene.h"
#include "images/SpunTubeScene.h"

#include <QRegularExpression>

#include <random>

#include <gtest/gtest.h>

namespace {

// TYPE1 is followed in the reports by " index/width", TYPE2 and TYPE4 by a space and the count,
// and TYPE3 is compared whole.
const QString TYPE1 = QStringLiteral("CAL ROD ANALYSIS FAILED - Local PPM width out of range, num/width: ");
const QString TYPE2 = QStringLiteral("CAL ROD ANALYSIS FAILED - The number of interfaces is out of range: ");
const QString TYPE3 = QStringLiteral("CAL ROD ANALYSIS FAILED - CAL ROD pattern bad, width out of range:");
const QString TYPE4 =
    QStringLiteral("CAL ROD ANALYSIS FAILED - CAL ROD pattern bad, number of intersections out of range:");

// The analyzer's error record is read through static getters, so it outlives any one analyzer; it
// is reset before and after each test so a failure left by one test cannot show up in the next.
class CalrodAnalysis : public ::testing::Test {
protected:
    void SetUp() override { CalrodAnalyzerTestAccess::resetErrorRecord(); }
    void TearDown() override { CalrodAnalyzerTestAccess::resetErrorRecord(); }
    QuietDebug quiet;
};

// ppm is the rendered scale in pixels per mm; firstEdge is handed to the rod as the column where
// its marks begin.
struct ScaleCase {
    double ppm;
    double firstEdge;
};

class RenderedRodScale : public CalrodAnalysis, public ::testing::WithParamInterface<ScaleCase> {};

// isACalRod recognises the rod and records its rows in the interfaces, then start() measures it
// and stores calRodPpm, which must match the rendered scale to 1e-3.
TEST_P(RenderedRodScale, IsRecognisedAndMeasuredWithinAThousandth)
{
    CalRodScene::Rod rod;
    rod.pixelsPerMm = GetParam().ppm;
    rod.firstEdge = GetParam().firstEdge;
    RodAnalysis frame{CalRodScene(rod)};
    CalrodAnalyzer analyzer(frame.analysis.get());

    ASSERT_TRUE(analyzer.isACalRod());
    // Recognition: the rod's rows at the first reference column, which lies in a dark mark.
    EXPECT_NEAR(frame.interfaces.tubeTop.get(), 28, 1);
    EXPECT_NEAR(frame.interfaces.tubeBottom.get(), 128, 1);
    EXPECT_NEAR(frame.interfaces.centerRow.get(), 78, 1);
    // x1 must lie between 759 and 760 plus two mm of marks; at 44.75 pixels per mm the upper bound
    // is 760 + 89.5 = 849.5.
    EXPECT_GE(frame.analysis->x1, 740 + 19);
    EXPECT_LE(frame.analysis->x1, 740 + 20 + rod.pixelsPerMm * 2);

    DebugCapture debug;
    EXPECT_EQ(analyzer.start(), Analyzer::DONE);
    EXPECT_NEAR(frame.analysis->calRodPpm, rod.pixelsPerMm, 1e-3);
    EXPECT_TRUE(CalrodAnalyzer::isValid());
    // Trace lines of the measurement name their operation and source line.
    const QRegularExpression skewLine(QStringLiteral("^findSkew:\\d+:The cal rod is in the image$"));
    // The scale line must report a value in the forties, in line with the 43.5 to 46 scales
    // rendered here.
    const QRegularExpression scaleLine(QStringLiteral("^start:\\d+:Calculated PPM \\(least squares\\) = 4\\d\\.\\d+$"));
    EXPECT_EQ(debug.messages().filter(skewLine).size(), 1);
    EXPECT_EQ(debug.messages().filter(scaleLine).size(), 1);
    // NO_ERRORS holds because SetUp cleared the record and nothing in this run failed.
    EXPECT_EQ(CalrodAnalyzer::getErrorType(), CalrodAnalyzer::NO_ERRORS);
    // The second reference point, with the rod's edges there; an unskewed rod has no skew.
    EXPECT_GE(frame.analysis->x2, 1852 + 19);
    EXPECT_NEAR(frame.analysis->topEdge, 28, 1);
    EXPECT_NEAR(frame.analysis->bottomEdge, 128, 1);
    EXPECT_NEAR(frame.analysis->angleSkew(), 0.0, 0.06);

    // getCalRodPPM is read only after the tube type is set to CALROD; it must then return the
    // stored calRodPpm.
    frame.interfaces.tubeType = BoxOInterfaces::CALROD;
    EXPECT_EQ(frame.analysis->getCalRodPPM(), frame.analysis->calRodPpm);
}

// Three scales with marks starting at column 40, then the same three scales with other starting
// columns.
INSTANTIATE_TEST_SUITE_P(Scales, RenderedRodScale,
                         ::testing::Values(ScaleCase{43.5, 40}, ScaleCase{44.75, 40}, ScaleCase{46.0, 40},
                                           ScaleCase{43.5, 61.3}, ScaleCase{44.75, 23.6}, ScaleCase{46.0, 50.5}));

TEST_F(CalrodAnalysis, SkewedRodMeasuresItsScaleAndSkew)
{
    // Both a positive and a negative skew are measured; the scale tolerance loosens from 1e-3 to
    // 0.05 once the rod is tilted.
    for (double skew : {0.5, -0.4}) {
        CalRodScene::Rod rod;
        rod.skewDegrees = skew;
        rod.top = 30;
        RodAnalysis frame{CalRodScene(rod)};
        CalrodAnalyzer analyzer(frame.analysis.get());
        ASSERT_TRUE(analyzer.isACalRod()) << skew;
        EXPECT_EQ(analyzer.start(), Analyzer::DONE) << skew;
        EXPECT_NEAR(frame.analysis->calRodPpm, rod.pixelsPerMm, 0.05) << skew;
        // Both points lie on the rod's axis, to a whole row each over about 1100 columns.
        EXPECT_NEAR(frame.analysis->angleSkew(), skew, 0.12) << skew;
    }
}

// Rods drawn at random within the rules a rod image meets: scale, where the marks begin, the
// rod's place and height, its skew and the sensor's noise.
TEST_F(CalrodAnalysis, RandomRodsAreRecognisedAndMeasured)
{
    // The fixed seed makes the twelve draws, grain seeds and noise seeds repeat on every run, so a
    // failing draw number can be reproduced.
    std::mt19937 random(20261214);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int draw = 0; draw < 12; ++draw) {
        CalRodScene::Rod rod;
        // Draw ranges: scale 43.5 to 46, first edge from 20 to 20 plus one mm of pixels, top 22 to
        // 32, height 85 to 105, and skew from -0.5 to +0.5 degrees.
        rod.pixelsPerMm = 43.5 + 2.5 * unit(random);
        rod.firstEdge = 20 + rod.pixelsPerMm * unit(random);
        rod.top = 22 + 10 * unit(random);
        rod.height = 85 + 20 * unit(random);
        rod.skewDegrees = -0.5 + unit(random);
        rod.grainSeed = random();
        RenderOptions options;
        // Sensor noise sigma is drawn from 0 to 8, and the render seed comes from the same
        // generator.
        options.noiseSigma = 8 * unit(random);
        options.seed = random();
        RodAnalysis frame{CalRodScene(rod), options};
        CalrodAnalyzer analyzer(frame.analysis.get());
        ASSERT_TRUE(analyzer.isACalRod()) << draw;
        // On failure the analyzer's error text is printed with the draw number.
        ASSERT_EQ(analyzer.start(), Analyzer::DONE) << draw << " " << CalrodAnalyzer::getErrorString().toStdString();
        EXPECT_NEAR(frame.analysis->calRodPpm, rod.pixelsPerMm, 0.05) << draw;
        EXPECT_NEAR(frame.analysis->angleSkew(), rod.skewDegrees, 0.15) << draw;
    }
}

// Mark 20 is widened by 0.25 mm, so recognition still passes but the local scale check fails;
// start() returns FAILED and clears validity, yet a positive calRodPpm is still stored.
TEST_F(CalrodAnalysis, OneLongMarkFailsItsLocalScaleAndStillStoresTheScale)
{
    CalRodScene::Rod rod;
    rod.widenedMark = 20;
    rod.widenedByMm = 0.25;
    RodAnalysis frame{CalRodScene(rod)};
    CalrodAnalyzer analyzer(frame.analysis.get());
    ASSERT_TRUE(analyzer.isACalRod());
    EXPECT_EQ(analyzer.start(), Analyzer::FAILED);
    EXPECT_EQ(CalrodAnalyzer::getErrorType(), CalrodAnalyzer::LOCAL_PPM_OUT_OF_RANGE);
    EXPECT_FALSE(CalrodAnalyzer::isValid());
    // The mark after edge 20 is the 21st width: index 20, 1.25 mm long.
    const QString text = CalrodAnalyzer::getErrorString();
    // TYPE1 ends with a space and " 20/" adds another, so the index follows two spaces;
    // mid(TYPE1.size() + 4) skips " 20/" and reads the width, which at 44.75 pixels per mm should
    // be about 1.25 × 44.75 = 55.9.
    ASSERT_TRUE(text.startsWith(TYPE1 + QStringLiteral(" 20/"))) << text.toStdString();
    EXPECT_NEAR(text.mid(TYPE1.size() + 4).toDouble(), 1.25 * rod.pixelsPerMm, 0.5);
    EXPECT_GT(frame.analysis->calRodPpm, 0);
}

TEST_F(CalrodAnalysis, FiftyTwoEdgesFailTheEdgeCount)
{
    CalRodScene::Rod rod;
    rod.firstEdge = 148;
    rod.edgeCount = 52;
    rod.pixelsPerMm = (2302.0 - 148.0) / 51;
    RodAnalysis frame{CalRodScene(rod)};
    CalrodAnalyzer analyzer(frame.analysis.get());
    ASSERT_TRUE(analyzer.isACalRod());
    EXPECT_EQ(analyzer.start(), Analyzer::FAILED);
    EXPECT_EQ(CalrodAnalyzer::getErrorType(), CalrodAnalyzer::INTERFACE_COUNT_OUT_OF_RANGE);
    EXPECT_EQ(CalrodAnalyzer::getErrorString(), TYPE2 + QStringLiteral(" 52"));
    EXPECT_NEAR(frame.analysis->calRodPpm, rod.pixelsPerMm, 1e-2);
}

// Each case fails at recognition: a missing bright mark trips the gap check, and 49 or 61
// crossings trip the count check; none of them records a centre row or sets x1.
TEST_F(CalrodAnalysis, MissingMarkAndShortPatternAreNotARod)
{
    struct Case {
        const char* name;
        CalRodScene::Rod rod;
        CalrodAnalyzer::CalRodErrorType type;
        QString text;
    };
    CalRodScene::Rod missing;
    missing.missingBrightMark = 12;
    CalRodScene::Rod short49;
    short49.edgeCount = 49;
    short49.pixelsPerMm = 46.0;
    short49.firstEdge = 120;
    CalRodScene::Rod sixty;  // the most crossings that pass
    sixty.edgeCount = 60;
    sixty.pixelsPerMm = 40.0;
    sixty.firstEdge = 100;
    // At 40 pixels per mm from column 100 the 61st edge lands at 100 + 60 × 40 = 2500, against
    // 2460 for the sixtieth.
    CalRodScene::Rod sixtyOne;
    sixtyOne.edgeCount = 61;
    sixtyOne.pixelsPerMm = 40.0;
    sixtyOne.firstEdge = 100;
    for (const Case& c : {Case{"missing mark", missing, CalrodAnalyzer::PATTERN_GAP_OUT_OF_RANGE, TYPE3},
                          Case{"49 edges", short49, CalrodAnalyzer::PATTERN_COUNT_OUT_OF_RANGE, TYPE4 + " 49"},
                          Case{"61 edges", sixtyOne, CalrodAnalyzer::PATTERN_COUNT_OUT_OF_RANGE, TYPE4 + " 61"}}) {
        // SetUp runs once per test, so the record is cleared by hand before each case to keep the
        // previous case's failure out.
        CalrodAnalyzerTestAccess::resetErrorRecord();
        RodAnalysis frame{CalRodScene(c.rod)};
        CalrodAnalyzer analyzer(frame.analysis.get());
        EXPECT_FALSE(analyzer.isACalRod()) << c.name;
        EXPECT_EQ(CalrodAnalyzer::getErrorType(), c.type) << c.name;
        EXPECT_EQ(CalrodAnalyzer::getErrorString(), c.text) << c.name;
        EXPECT_FALSE(frame.interfaces.centerRow.valid()) << c.name;
        EXPECT_EQ(frame.analysis->x1, 0) << c.name;
    }
    // Cleared again so the NO_ERRORS check below reflects only the sixty-edge rod.
    CalrodAnalyzerTestAccess::resetErrorRecord();
    RodAnalysis frame{CalRodScene(sixty)};
    EXPECT_TRUE(frame.analyzer().isACalRod());
    EXPECT_EQ(CalrodAnalyzer::getErrorType(), CalrodAnalyzer::NO_ERRORS);
}

// Both rods pass the pattern stage, as the trace shows, but then fail the top-to-bottom distance
// check, so no rows are recorded.
TEST_F(CalrodAnalysis, RodTooThinOrTooFaintForItsEdgesIsNotARod)
{
    CalRodScene::Rod thin;
    thin.top = 20;
    thin.height = 40;
    // Faint: the dark marks sink below the rotor's grey, so the edge level falls inside the rod.
    CalRodScene::Rod faint;
    // The dark marks are set to this colour for the faint rod; the thin rod is only 40 rows high,
    // from row 20.
    faint.dark = Rgb{90, 90, 100};
    for (const CalRodScene::Rod& rod : {thin, faint}) {
        RodAnalysis frame{CalRodScene(rod)};
        DebugCapture debug;
        EXPECT_FALSE(frame.analyzer().isACalRod());
        EXPECT_TRUE(debug.has(QStringLiteral("~~~~~~~~  FOUND A CAL ROD PATTERN")));
        EXPECT_TRUE(debug.has(QStringLiteral("FAIL - Top and Bottom too close!")));
        EXPECT_FALSE(frame.interfaces.centerRow.valid());
        EXPECT_FALSE(frame.interfaces.tubeTop.valid());
    }
}

TEST_F(CalrodAnalysis, FlatRowsAreSkippedAndTheSearchGoesOn)
{
    // No grain: the rotor above the rod is perfectly flat, so row 40 (rows 5 to 75) shows no
    // crossing at all.
    CalRodScene::Rod low;
    low.top = 77;
    low.grain = 0;
    RodAnalysis frame{CalRodScene(low)};
    DebugCapture debug;
    CalrodAnalyzer analyzer(frame.analysis.get());
    bool found = false;
    ASSERT_NO_THROW(found = analyzer.isACalRod());
    ASSERT_TRUE(found);
    // The search logs the empty row 40 and moves on to other rows; the rod is then found with its
    // centre at 127, top 77 plus half of a 100-row height.
    EXPECT_TRUE(debug.has(QStringLiteral("FAIL no intersections on row 40")));
    EXPECT_NEAR(frame.interfaces.tubeTop.get(), 77, 1);
    EXPECT_NEAR(frame.interfaces.centerRow.get(), 127, 1);
    EXPECT_EQ(analyzer.start(), Analyzer::DONE);
    EXPECT_NEAR(frame.analysis->calRodPpm, low.pixelsPerMm, 1e-3);
}

TEST_F(CalrodAnalysis, RodCutOffAtTheImageTopPairsItsLowerEdges)
{
    // Rows -40 to 59: no upper edge in the image, so the top stays -1 and is recorded as such.
    CalRodScene::Rod high;
    high.top = -40;
    RodAnalysis frame{CalRodScene(high)};
    CalrodAnalyzer analyzer(frame.analysis.get());
    ASSERT_TRUE(analyzer.isACalRod());
    // With no upper edge the top is stored as -1 unchanged, and the bottom at 60 is -40 plus the
    // 100-row height.
    EXPECT_EQ(frame.interfaces.tubeTop.get(), -1);
    EXPECT_NEAR(frame.interfaces.tubeBottom.get(), 60, 1);
    DebugCapture debug;
    analyzer.start();
    const QRegularExpression cutOff(QStringLiteral("^findSkew:\\d+:Top edge off of screen$"));
    EXPECT_EQ(debug.messages().filter(cutOff).size(), 1);
    // With the top cut off, both reference points take the lower edge: y1 from the recorded
    // bottom, y2 from bottomEdge, while topEdge stays -1.
    EXPECT_EQ(frame.analysis->y1, short(frame.interfaces.tubeBottom.get()));
    EXPECT_EQ(frame.analysis->y2, short(frame.analysis->bottomEdge));
    EXPECT_EQ(frame.analysis->topEdge, -1);
}

TEST_F(CalrodAnalysis, ScenesWithoutARodAreNotARodAndRaiseNothing)
{
    // The three scenes are a spun tube, an empty rotor, and a flat grey frame of height 0 with no
    // grain.
    CalRodScene::Rod flatRod;  // no rod at all: a flat grey frame
    flatRod.height = 0;
    flatRod.grain = 0;
    const SpunTubeScene tube;
    const EmptyRotorScene rotor;
    const CalRodScene flat(flatRod);
    for (const Scene* scene : {static_cast<const Scene*>(&tube), static_cast<const Scene*>(&rotor),
                               static_cast<const Scene*>(&flat)}) {
        RodAnalysis frame{*scene};
        CalrodAnalyzer analyzer(frame.analysis.get());
        bool found = true;
        // Recognition must neither throw nor report a rod on any of the three scenes.
        EXPECT_NO_THROW(found = analyzer.isACalRod()) << frame.truth.kind.toStdString();
        EXPECT_FALSE(found) << frame.truth.kind.toStdString();
        EXPECT_FALSE(frame.interfaces.centerRow.valid());
        // Measured all the same, the search for the second point runs off the image: 10, and
        // no scale is stored.
        EXPECT_EQ(analyzer.start(), Analyzer::FAILED) << frame.truth.kind.toStdString();
        // With the measurement FAILED no scale was stored, so getCalRodPPM returns -1 even with
        // the tube type set to CALROD.
        frame.interfaces.tubeType = BoxOInterfaces::CALROD;
        EXPECT_EQ(frame.analysis->getCalRodPPM(), -1.0);
        EXPECT_FALSE(CalrodAnalyzer::isValid());
    }
}

// The error record keeps the last failure's type and text, and a pass sets the valid flag without
// clearing them.
TEST_F(CalrodAnalysis, ErrorRecordKeepsTheLastFailureAndValidStaysSet)
{
    CalRodScene::Rod short49;
    short49.edgeCount = 49;
    short49.pixelsPerMm = 46.0;
    short49.firstEdge = 120;
    RodAnalysis failing{CalRodScene(short49)};
    EXPECT_FALSE(failing.analyzer().isACalRod());

    RodAnalysis passing{CalRodScene(CalRodScene::Rod())};
    CalrodAnalyzer analyzer(passing.analysis.get());
    ASSERT_TRUE(analyzer.isACalRod());
    ASSERT_EQ(analyzer.start(), Analyzer::DONE);
    // A pass sets the flag but leaves the earlier failure's type and text.
    EXPECT_TRUE(CalrodAnalyzer::isValid());
    EXPECT_EQ(CalrodAnalyzer::getErrorType(), CalrodAnalyzer::PATTERN_COUNT_OUT_OF_RANGE);
    EXPECT_EQ(CalrodAnalyzer::getErrorString(), TYPE4 + " 49");

    RodAnalysis failingAgain{CalRodScene(short49)};
    // A later recognition failure replaces the type and text but leaves the valid flag set;
    // FullAnalysis's static getters report the same record as the analyzer's own.
    EXPECT_FALSE(failingAgain.analyzer().isACalRod());
    EXPECT_TRUE(FullAnalysis::isCalRodValid());
    EXPECT_EQ(FullAnalysis::getCalRodErrType(), CalrodAnalyzer::PATTERN_COUNT_OUT_OF_RANGE);
    EXPECT_EQ(FullAnalysis::getCalRodErrStr(), TYPE4 + " 49");
}

}  // namespace
