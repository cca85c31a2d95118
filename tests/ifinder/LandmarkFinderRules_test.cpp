// The landmark finders' rules on small fixtures: steps, float length, cluster choice, fill-line columns.
#include "LandmarkTube.h"
#include "RodAnalysis.h"

#include "ifinder/ClusterSet.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A scan flat at 100 with a step of `height` between columns `at` and `at + 1`.
std::vector<double> stepScan(size_t n, size_t at, double height)
{
    std::vector<double> scan(n, 100.0);
    for (size_t i = at + 1; i < n; ++i)
        scan[i] += height;
    return scan;
}

}  // namespace

TEST(FillLineEdgeRule, SteepestStepOfEachSign)
{
    struct Case {
        std::vector<double> scan;
        int rising;
        int falling;
    };
    std::vector<double> twoEqual = stepScan(30, 5, 50);
    for (size_t i = 16; i < 30; ++i)
        twoEqual[i] += 50;
    std::vector<double> laterSteeper = twoEqual;
    for (size_t i = 16; i < 30; ++i)
        laterSteeper[i] += 1;
    const Case cases[] = {
        {stepScan(30, 10, 50), 10, -1},
        {stepScan(30, 10, -50), -1, 10},
        // The pair of the last two columns is never examined.
        {stepScan(30, 28, 50), -1, -1},
        {stepScan(30, 27, 50), 27, -1},
        // Equal steps: the first stands; a strictly steeper later one replaces it.
        {twoEqual, 5, -1},
        {laterSteeper, 15, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FillLineEdge::steepestStep(c.scan, true), c.rising);
        EXPECT_EQ(FillLineEdge::steepestStep(c.scan, false), c.falling);
    }
}

TEST(FloatBottomRule, SteepestRiseIsHeldTruncated)
{
    // A rise of 10.5 and a later one of 10.7: the held best is 10, so the later one replaces it.
    std::vector<double> scan{0, 10.5, 10.5, 21.2, 21.2, 21.2};
    EXPECT_EQ(FloatBottom::steepestRise(scan), 2);
    // A later rise of 10.9 over a first one of 11.0 does not.
    scan = {0, 11.0, 11.0, 21.9, 21.9, 21.9};
    EXPECT_EQ(FloatBottom::steepestRise(scan), 0);
    // Nothing rises; and the last pair is not examined.
    EXPECT_EQ(FloatBottom::steepestRise({5, 4, 3, 2}), -1);
    EXPECT_EQ(FloatBottom::steepestRise({5, 5, 5, 9}), -1);
    EXPECT_EQ(FloatBottom::steepestRise({5, 9}), -1);
}

TEST(FloatBottomRule, FloatLengthCheckAveragesTheBandsOfAcceptedLength)
{
    QuietDebug quiet;
    LandmarkTube tube(SpunTubeParams::typical());
    tube.render();
    tube.analysis->setPPM(1.0 / 0.0223);
    tube.interfaces.floatTop.set(1000);
    FloatBottom& finder = *tube.analysis->floatBottom;
    finder.chunkPositions = {1842, 1843, 1850, 1865, 1866};
    struct Case {
        double found;
        double kept;
    };
    // 1850 gives 18.955 mm and 1860 19.178 mm: they stand. 1870 gives 19.401 mm: the bands from
    // 1843 to 1865 (18.796..19.304 mm) are averaged.
    for (const Case& c : {Case{1850, 1850}, Case{1860, 1860}, Case{1870, (1843 + 1850 + 1865) / 3.0}}) {
        finder.position = c.found;
        finder.validateFloatLength(tube.analysis.get());
        EXPECT_DOUBLE_EQ(finder.position, c.kept) << c.found;
    }
    // No band passes: the first estimate stands.
    finder.chunkPositions = {1700, 1900};
    finder.position = 1870;
    finder.validateFloatLength(tube.analysis.get());
    EXPECT_DOUBLE_EQ(finder.position, 1870);
}

TEST(ClosureRule, RiseExtremesAreHeldTruncated)
{
    struct Case {
        const char* name;
        std::vector<double> profile;
        int max, maxLoc, minLoc;
    };
    const Case cases[] = {
        {"an entry a fraction above the truncated maximum moves it", {10, 5, 100.4, 100.9}, 100, 3, 1},
        {"maximum on the first column", {50, 40, 30}, 50, 0, -1},
        {"nothing below the truncated maximum before it", {100.5, 100.2, 100.9}, 100, 2, -1},
        {"an early column darker than the first, below the 30 % level", {20, 15, 40, 10, 200}, 200, 4, 1},
        {"the profile climbs past the level first", {20, 100, 15, 10, 200}, 200, 4, 3},
    };
    for (const Case& c : cases) {
        const Closure::Rise r = Closure::findRise(c.profile);
        EXPECT_EQ(r.max, c.max) << c.name;
        EXPECT_EQ(r.maxLoc, c.maxLoc) << c.name;
        EXPECT_EQ(r.minLoc, c.minLoc) << c.name;
    }
}

TEST(ClosureRule, ClusterChoiceBySizeAndSpacing)
{
    QuietDebug quiet;
    struct Group {
        int count;
        double column;
    };
    auto clusters = [](std::initializer_list<Group> groups) {
        std::vector<double> positions;
        for (const Group& g : groups)
            positions.insert(positions.end(), size_t(g.count), g.column);
        return std::make_unique<ClusterSet>(positions);
    };
    struct Case {
        std::initializer_list<Group> groups;
        int chosen;
    };
    // Two clusters: the first unless it has fewer members than 0.3 of the second's. Three: the
    // first of a pair 50 to 100 columns apart.
    const Case cases[] = {
        {{{8, 20}, {30, 200}}, 1},
        {{{9, 20}, {30, 200}}, 0},
        {{{10, 20}, {10, 90}, {10, 200}}, 0},
        {{{10, 20}, {10, 200}, {10, 260}}, 1},
        {{{10, 20}, {10, 300}, {10, 500}}, 0},
    };
    for (const Case& c : cases) {
        auto set = clusters(c.groups);
        ASSERT_EQ(set->clusters.size(), qsizetype(c.groups.size()));
        EXPECT_EQ(Closure::chooseCluster(*set), c.chosen);
    }
}

TEST(ClosureRule, ConsolidatedPositionIsTheSteepestColumnUpToTenPastTheHalfLevel)
{
    std::vector<double> profile(40, 100.0);
    for (size_t i = 20; i < 40; ++i)
        profile[i] = 1000.0;
    profile[19] = 400.0;
    // Steps: 300 into column 19, 600 into column 20: the steepest is (19, 20).
    EXPECT_EQ(Closure::consolidatedPosition(profile), 19);
    // A steepest first pair leaves -1.
    std::vector<double> first{100, 1000, 1100, 1150, 1160, 1170, 1175, 1180};
    EXPECT_EQ(Closure::consolidatedPosition(first), -1);
}

TEST(MeniscusRule, FillLineColumnsFromTheEdgesFound)
{
    QuietDebug quiet;
    LandmarkTube tube(SpunTubeParams::typical());
    tube.render();
    FullAnalysis& a = *tube.analysis;
    Interface* edges[4] = {a.topFallingFillLine.get(), a.topRisingFillLine.get(), a.bottomFallingFillLine.get(),
                           a.bottomRisingFillLine.get()};
    const double at[4] = {500, 545, 700, 745};
    struct Case {
        const char* found;  // X for each edge found
        double top, bottom, bottomEnd;
        bool ok;
    };
    const Case cases[] = {
        {"XXXX", 545, 700, 745, true},  {"-XX-", 545, 700, 745, true},  {"X-X-", 545, 700, 745, true},
        {"-X-X", 545, 700, 745, true},  {"X--X", 545, 700, 745, true},  {"-X--", 545, 695, 740, true},
        {"X---", 545, 695, 740, true},  {"--X-", 550, 700, 745, true},  {"---X", 550, 700, 745, true},
        {"----", -1, -1, -1, false},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 4; ++i) {
            edges[i]->found = c.found[i] == 'X';
            edges[i]->position = at[i];
        }
        Meniscus& m = *a.meniscus;
        EXPECT_EQ(m.checkFillLines(&a), c.ok) << c.found;
        EXPECT_EQ(m.fillLineTop, c.top) << c.found;
        EXPECT_EQ(m.fillLineBottom, c.bottom) << c.found;
        EXPECT_EQ(m.fillLineBottomEnd, c.bottomEnd) << c.found;
    }
}

TEST(MeniscusRule, FractionAndWidthChangeLinearlyBetweenPositionsAAndB)
{
    QuietDebug quiet;
    LandmarkTube tube(SpunTubeParams::typical());
    tube.render();
    FullAnalysis& a = *tube.analysis;
    a.setPPM(44.75);
    Meniscus& m = *a.meniscus;
    a.meniscusSettings = {m.meniscusWdthA, m.meniscusWdthB, m.thresholdPercentA, m.thresholdPercentB, m.aPos, m.bPos};
    m.referenceColumn = 650;
    // A at 650 - 8.9 × 44.75 = 251.725, B at 650 - 8.0 × 44.75 = 292.
    const double aColumn = 251.725, bColumn = 292.0;
    EXPECT_DOUBLE_EQ(m.getThresholdPercent(&a, aColumn), 0.4);
    EXPECT_DOUBLE_EQ(m.getThresholdPercent(&a, 100), 0.4);
    EXPECT_DOUBLE_EQ(m.getThresholdPercent(&a, bColumn), 0.6);
    EXPECT_NEAR(m.getThresholdPercent(&a, (aColumn + bColumn) / 2), 0.5, 1e-12);
    EXPECT_NEAR(m.getMeniscusWdth(&a, (aColumn + bColumn) / 2), 0.33, 1e-12);
    EXPECT_DOUBLE_EQ(m.getMeniscusWdth(&a, 600), 0.36);
    EXPECT_NEAR(m.aPos, aColumn, 1e-9);
    EXPECT_NEAR(m.bPos, bColumn, 1e-9);
    // No reference column: every column takes the B values.
    m.referenceColumn = -1.0;
    EXPECT_DOUBLE_EQ(m.getThresholdPercent(&a, 0), 0.6);
    EXPECT_DOUBLE_EQ(m.getMeniscusWdth(&a, 0), 0.36);
}

TEST(MeniscusRule, WalkGivesTheColumnOfAThresholdMeasuredAtEveryColumn)
{
    QuietDebug quiet;
    for (quint32 seed = 100; seed < 106; ++seed) {
        LandmarkTube tube(SpunTubeParams::draw(seed), seed);
        ASSERT_TRUE(tube.classify()) << seed;
        ASSERT_TRUE(tube.findFloatTop()) << seed;
        tube.findFillLines();
        ASSERT_TRUE(tube.findMeniscus()) << seed;
        FullAnalysis& a = *tube.analysis;
        Meniscus& m = *a.meniscus;
        // The walk as the rule tells it: both levels measured afresh for every column.
        const std::vector<double> profile = Meniscus::getRPGScan(0, short(int(m.fillLineBottomEnd)), 10, a.image,
                                                                 short(int(tube.interfaces.centerRow.get())));
        int walked = 0;
        for (const double value : profile) {
            if (value > m.calcThreshold(&a, walked))
                break;
            ++walked;
        }
        ASSERT_GT(walked, 0) << seed;
        EXPECT_EQ(tube.interfaces.meniscus.get(), walked + m.getMeniscusWdth(&a, walked) * 44.75) << seed;
    }
}
