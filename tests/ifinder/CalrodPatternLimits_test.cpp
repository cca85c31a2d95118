// The mark pattern a row must show for a rod: how many crossings, where the first and last lie,
// how far apart they may be, the level they are taken at, and the skew points' columns.
#include "MarkBarScene.h"
#include "RodAnalysis.h"

#include <gtest/gtest.h>

namespace {

class CalrodPatternLimits : public ::testing::Test {
protected:
    void SetUp() override { CalrodAnalyzerTestAccess::resetErrorRecord(); }
    void TearDown() override { CalrodAnalyzerTestAccess::resetErrorRecord(); }
    QuietDebug quiet;
};

MarkBarScene barWith(std::vector<int> edges)
{
    MarkBarScene scene;
    scene.edges = std::move(edges);
    return scene;
}

// A crossing lies on the last column before a change.
std::vector<int> crossingsOf(const std::vector<int>& edges)
{
    std::vector<int> crossings;
    for (int edge : edges)
        crossings.push_back(edge - 1);
    return crossings;
}

struct Case {
    const char* name;
    std::vector<int> edges;
    bool isRod;
    CalrodAnalyzer::CalRodErrorType type;
};

void expectRecognition(const Case& c)
{
    SCOPED_TRACE(c.name);
    CalrodAnalyzerTestAccess::resetErrorRecord();
    RodAnalysis frame{barWith(c.edges)};
    // The frame shows each mark change where it was drawn.
    ASSERT_EQ(markChanges(frame.analysis->image, 40), crossingsOf(c.edges));
    EXPECT_EQ(frame.analyzer().isACalRod(), c.isRod);
    EXPECT_EQ(frame.interfaces.tubeTop.valid(), c.isRod);
    EXPECT_EQ(CalrodAnalyzer::getErrorType(), c.type);
}

// From column 101 to column 2351: crossings at 100 and 2350, well inside both ends.
std::vector<int> spanning(int count)
{
    return MarkBarScene::evenEdges(101, count, 2250.0 / (count - 1));
}

TEST_F(CalrodPatternLimits, FiftyToSixtyCrossingsMakeARod)
{
    const Case cases[] = {{"49 crossings", spanning(49), false, CalrodAnalyzer::PATTERN_COUNT_OUT_OF_RANGE},
                          {"50 crossings", spanning(50), true, CalrodAnalyzer::NO_ERRORS},
                          {"60 crossings", spanning(60), true, CalrodAnalyzer::NO_ERRORS},
                          {"61 crossings", spanning(61), false, CalrodAnalyzer::PATTERN_COUNT_OUT_OF_RANGE}};
    for (const Case& c : cases)
        expectRecognition(c);

    RodAnalysis frame{barWith(spanning(49))};
    EXPECT_FALSE(frame.analyzer().isACalRod());
    EXPECT_EQ(CalrodAnalyzer::getErrorString(),
              QStringLiteral("CAL ROD ANALYSIS FAILED - CAL ROD pattern bad, number of intersections out of range: 49"));
}

// 54 edges 45 columns apart but for one gap, between the 25th and the 26th.
std::vector<int> withGap(int gap)
{
    std::vector<int> edges = MarkBarScene::evenEdges(101, 25, 45);
    const std::vector<int> rest = MarkBarScene::evenEdges(edges.back() + gap, 29, 45);
    edges.insert(edges.end(), rest.begin(), rest.end());
    return edges;
}

TEST_F(CalrodPatternLimits, CrossingsUpTo100ColumnsApartMakeARod)
{
    const Case cases[] = {{"gap 99", withGap(99), true, CalrodAnalyzer::NO_ERRORS},
                          {"gap 100", withGap(100), true, CalrodAnalyzer::NO_ERRORS},
                          {"gap 101", withGap(101), false, CalrodAnalyzer::PATTERN_GAP_OUT_OF_RANGE}};
    for (const Case& c : cases)
        expectRecognition(c);
    EXPECT_EQ(withGap(100)[25] - withGap(100)[24], 100);
}

// 55 edges from `first` to `last`.
std::vector<int> between(int first, int last)
{
    return MarkBarScene::evenEdges(first, 55, (last - first) / 54.0);
}

TEST_F(CalrodPatternLimits, FirstCrossingByColumn150AndLastFromColumn2300)
{
    // Failing these places records no error type of its own.
    const Case cases[] = {{"first at 150", between(151, 2400), true, CalrodAnalyzer::NO_ERRORS},
                          {"first at 151", between(152, 2400), false, CalrodAnalyzer::NO_ERRORS},
                          {"last at 2300", between(60, 2301), true, CalrodAnalyzer::NO_ERRORS},
                          {"last at 2299", between(60, 2300), false, CalrodAnalyzer::NO_ERRORS}};
    for (const Case& c : cases)
        expectRecognition(c);
}

// The crossings are taken at 0.3 of the row profile's range above its minimum: a run inside a
// bright mark a little above that level and one inside a dark mark a little below it add none
// to the 60 crossings of the marks; were the level 0.27 or 0.33, one of them would add two. The
// runs' middles are checked against the levels as the frame shows them.
TEST_F(CalrodPatternLimits, CrossingsAreTakenAtThreeTenthsOfTheRange)
{
    constexpr double SHARE_ABOVE = 0.315;
    constexpr double SHARE_BELOW = 0.285;
    const std::vector<int> edges = MarkBarScene::evenEdges(101, 60, 38);  // 101 to 2343
    // Edge 20 opens a bright mark and edge 31 a dark one, each 38 columns long.
    const MarkBarScene::Run brightRun{edges[20] + 4, edges[20] + 33, SHARE_ABOVE, 12};
    const MarkBarScene::Run darkRun{edges[31] + 4, edges[31] + 33, SHARE_BELOW, 12};
    MarkBarScene scene = barWith(edges);
    scene.runs = {brightRun, darkRun};
    RodAnalysis frame{scene};

    std::vector<double> profile = Interface::getRPG(0, 2591, frame.analysis->image, 40, 0);
    double low = 0, high = 0;
    Interface::getRange(profile, low, high);
    const auto shareAt = [&](int col) { return (profile[size_t(col)] - low) / (high - low); };
    for (int col = brightRun.first + 12; col <= brightRun.last - 12; ++col) {
        EXPECT_GT(shareAt(col), 0.3) << col;
        EXPECT_LT(shareAt(col), 0.33) << col;
    }
    for (int col = darkRun.first + 12; col <= darkRun.last - 12; ++col) {
        EXPECT_LT(shareAt(col), 0.3) << col;
        EXPECT_GT(shareAt(col), 0.27) << col;
    }
    EXPECT_TRUE(frame.analyzer().isACalRod());
    EXPECT_EQ(CalrodAnalyzer::getErrorType(), CalrodAnalyzer::NO_ERRORS);
}

// The last column of the first bright mark that ends at or after `from`.
int fallFrom(const std::vector<int>& edges, int from)
{
    for (size_t k = 1; k < edges.size(); k += 2)
        if (edges[k] - 1 >= from)
            return edges[k] - 1;
    return -1;
}

// A skew point lies a quarter mark interval past the end of the first bright mark that ends at
// or after its reference column, 740 for the first and 1852 for the second.
TEST_F(CalrodPatternLimits, SkewPointsLieAQuarterIntervalPastAMarkEnd)
{
    struct Point {
        const char* name;
        int first;  // the first edge; edges follow 45 columns apart
        int referenceColumn;
        int expectedFall;
    };
    // Odd edges at 741 and at 740, then at 1853 and at 1852.
    const Point points[] = {{"fall at 740", 66, 740, 740},
                            {"fall at 739", 65, 740, 829},
                            {"fall at 1852", 98, 1852, 1852},
                            {"fall at 1851", 97, 1852, 1941}};
    for (const Point& p : points) {
        SCOPED_TRACE(p.name);
        const std::vector<int> edges = MarkBarScene::evenEdges(p.first, 55, 45);
        ASSERT_EQ(fallFrom(edges, p.referenceColumn), p.expectedFall);
        RodAnalysis frame{barWith(edges)};
        CalrodAnalyzer analyzer = frame.analyzer();
        ASSERT_TRUE(analyzer.isACalRod());
        ASSERT_TRUE(analyzer.findSkew());
        const short x1 = short(fallFrom(edges, 740) + CalrodAnalyzer::INTERSECTION_INTERVAL / 4);
        const short x2 = short(fallFrom(edges, 1852) + CalrodAnalyzer::INTERSECTION_INTERVAL / 4);
        EXPECT_EQ(frame.analysis->x1, x1);
        EXPECT_EQ(frame.analysis->x2, x2);
    }
}

}  // namespace
