// The rod's top and bottom rows in the column profile at the first skew point: the level they are
// taken at and the least height that makes a rod.
#include "DebugCapture.h"
#include "MarkBarScene.h"
#include "RodAnalysis.h"

#include <gtest/gtest.h>

namespace {

class CalrodRodEdges : public ::testing::Test {
protected:
    void SetUp() override { CalrodAnalyzerTestAccess::resetErrorRecord(); }
    void TearDown() override { CalrodAnalyzerTestAccess::resetErrorRecord(); }
    QuietDebug quiet;
};

// 55 edges 45 columns apart from column 66: the first point's column lies in the dark mark from 741.
MarkBarScene barOfRows(int top, int bottom)
{
    MarkBarScene scene;
    scene.edges = MarkBarScene::evenEdges(66, 55, 45);
    scene.top = top;
    scene.bottom = bottom;
    return scene;
}

// A bar of 48 rows is a rod, one of 47 is not (the least height is 47.5 rows).
TEST_F(CalrodRodEdges, RodIsAtLeast48RowsHigh)
{
    for (int height : {47, 48}) {
        SCOPED_TRACE(height);
        CalrodAnalyzerTestAccess::resetErrorRecord();
        RodAnalysis frame{barOfRows(20, 20 + height)};
        DebugCapture debug;
        const bool isRod = frame.analyzer().isACalRod();
        EXPECT_EQ(isRod, height >= 47.5);
        EXPECT_EQ(debug.has(QStringLiteral("FAIL - Top and Bottom too close!")), height < 47.5);
        if (!isRod)
            continue;
        EXPECT_EQ(frame.interfaces.tubeTop.get(), 20);
        EXPECT_EQ(frame.interfaces.tubeBottom.get(), 20 + height);
        EXPECT_EQ(frame.interfaces.centerRow.get(), 20 + height / 2.0);
    }
}

// Both searches start on the pattern row, 40: a bar whose upper edge lies there is found by both,
// so its top equals its bottom and it is no rod; one starting a row higher is.
TEST_F(CalrodRodEdges, EdgeOnThePatternRowIsFoundByBothSearches)
{
    for (int top : {39, 40}) {
        SCOPED_TRACE(top);
        CalrodAnalyzerTestAccess::resetErrorRecord();
        RodAnalysis frame{barOfRows(top, 140)};
        DebugCapture debug;
        const bool isRod = frame.analyzer().isACalRod();
        EXPECT_EQ(isRod, top < 40);
        EXPECT_EQ(debug.has(QStringLiteral("FAIL - Top and Bottom too close!  (bottom - top)/limit = 0/")), top == 40);
        if (isRod) {
            EXPECT_EQ(frame.interfaces.tubeTop.get(), top);
            EXPECT_EQ(frame.interfaces.tubeBottom.get(), 140);
        }
    }
}

// The edges are taken at 0.15 of the column profile's range above its minimum. A band of rows
// just above the bar lies at 0.16 and one just below it at 0.14, each reached over a ramp of 4
// rows from the bar. The top falls where the upper band's ramp drops under the level, the bottom
// past the whole lower band; at 0.165 the top would move up to the upper band's first row, at
// 0.135 the bottom up into the lower band's ramp. The demosaicing blurs a row's edge by a row.
TEST_F(CalrodRodEdges, EdgesAreTakenAtFifteenHundredthsOfTheRange)
{
    MarkBarScene scene = barOfRows(30, 130);
    scene.shadowRows = 12;
    scene.shadowRamp = 4;
    scene.shadowAbove = 0.172;
    scene.shadowBelow = 0.154;
    RodAnalysis frame{scene};
    CalrodAnalyzer analyzer = frame.analyzer();
    ASSERT_TRUE(analyzer.isACalRod());

    // The bands' plateaus as the frame shows them, on both sides of the level and inside the
    // reach of a level 10 % higher or lower.
    std::vector<double> profile = Interface::centerScan(frame.analysis->x1, 4, frame.analysis->image);
    double low = 0, high = 0;
    Interface::getRange(profile, low, high);
    const auto shareAt = [&](int row) { return (profile[size_t(row)] - low) / (high - low); };
    for (int row = 19; row <= 26; ++row) {
        EXPECT_GT(shareAt(row), 0.15) << row;
        EXPECT_LT(shareAt(row), 0.165) << row;
    }
    for (int row = 134; row <= 140; ++row) {
        EXPECT_LT(shareAt(row), 0.15) << row;
        EXPECT_GT(shareAt(row), 0.135) << row;
    }
    // The first ramp row drawn under the level (three quarters of 0.172), and the last band row.
    EXPECT_NEAR(frame.interfaces.tubeTop.get(), scene.top - scene.shadowRamp + 1, 1);
    EXPECT_NEAR(frame.interfaces.tubeBottom.get(), scene.bottom + scene.shadowRows - 1, 1);
}

}  // namespace
