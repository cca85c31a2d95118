// Position clustering and the two scan statistics.
#include "ifinder/ClusterSet.h"

#include <QtGlobal>

#include <gtest/gtest.h>

#include <limits>
#include <climits>

#include <cmath>

namespace {
std::vector<double> run(double first, int count, double step)
{
    std::vector<double> values;
    for (int i = 0; i < count; ++i)
        values.push_back(first + i * step);
    return values;
}

std::vector<double> joined(std::vector<double> a, const std::vector<double>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
}  // namespace

TEST(ClusterSet, UnfoundChunkIsSkippedAndTheClusterKeepsItsChunkIndices)
{
    ClusterSet set({100, 101, 102, -1, 103, 104, 105, 106, 107});
    ASSERT_EQ(set.clusters.size(), 1);
    const QMap<int, double>& cluster = *set.clusters[0];
    EXPECT_EQ(cluster.keys(), (QList<int>{0, 1, 2, 4, 5, 6, 7, 8}));
    EXPECT_EQ(cluster.value(4), 103);
    EXPECT_DOUBLE_EQ(ClusterSet::getAvg(set.clusters[0]), 103.5);
    EXPECT_EQ(set.data.size(), 9);
}

TEST(ClusterSet, TwoLevelsGiveTwoClustersInAscendingOrder)
{
    ClusterSet rising(joined(run(100, 8, 1), run(130, 8, 1)));
    ASSERT_EQ(rising.clusters.size(), 2);
    EXPECT_DOUBLE_EQ(ClusterSet::getAvg(rising.clusters[0]), 103.5);
    EXPECT_DOUBLE_EQ(ClusterSet::getAvg(rising.clusters[1]), 133.5);

    // Given high level first, the clusters are still sorted by mean; chunk indices stay as given.
    ClusterSet falling(joined(run(130, 8, 1), run(100, 8, 1)));
    ASSERT_EQ(falling.clusters.size(), 2);
    EXPECT_DOUBLE_EQ(ClusterSet::getAvg(falling.clusters[0]), 103.5);
    EXPECT_EQ(falling.clusters[0]->firstKey(), 8);
    EXPECT_DOUBLE_EQ(ClusterSet::getAvg(falling.clusters[1]), 133.5);
}

TEST(ClusterSet, SteadyRiseStaysOneClusterAndAJumpSplitsIt)
{
    ClusterSet steady(run(100, 8, 2));
    ASSERT_EQ(steady.clusters.size(), 1);
    EXPECT_EQ(steady.clusters[0]->size(), 8);

    // A jump of 4 after two chunks: the head of two entries is dropped, the tail of eight survives.
    ClusterSet split({100, 101, 105, 106, 107, 108, 109, 110, 111, 112});
    ASSERT_EQ(split.clusters.size(), 1);
    EXPECT_EQ(split.clusters[0]->keys(), (QList<int>{2, 3, 4, 5, 6, 7, 8, 9}));

    // With a tail of six the split leaves no part large enough.
    ClusterSet tooShort({100, 101, 105, 106, 107, 108, 109, 110});
    EXPECT_TRUE(tooShort.clusters.isEmpty());

    // The same jump after eight chunks: the head of eight survives, the tail of two is dropped.
    ClusterSet head({100, 101, 102, 103, 104, 105, 106, 107, 111, 112});
    ASSERT_EQ(head.clusters.size(), 1);
    EXPECT_EQ(head.clusters[0]->keys(), (QList<int>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST(ClusterSet, TailOfASplitIsSplitAgainAtItsOwnJump)
{
    // Three levels within the running-mean band but each a jump of 4: 100s, 104s, 108s.
    std::vector<double> positions = joined(joined(std::vector<double>(3, 100), std::vector<double>(3, 104)),
                                           std::vector<double>(3, 108));
    // Build the raw cluster by hand and run the split alone to see its three parts.
    ClusterSet set({});
    set.clusters.append(new QMap<int, double>);
    for (int i = 0; i < int(positions.size()); ++i)
        set.clusters[0]->insert(i, positions[i]);
    set.separateNonLinear();
    ASSERT_EQ(set.clusters.size(), 3);
    EXPECT_EQ(set.clusters[0]->keys(), (QList<int>{0, 1, 2}));
    EXPECT_EQ(set.clusters[1]->keys(), (QList<int>{3, 4, 5}));
    EXPECT_EQ(set.clusters[2]->keys(), (QList<int>{6, 7, 8}));
}

TEST(ClusterSet, CloseMeansMergeAndDistantOnesStayApart)
{
    struct Case { double second; int clusters; };
    for (const Case c : {Case{209, 1}, Case{211, 2}}) {
        // Two flat clusters of 8 chunks, built by hand so that only the merge step decides.
        ClusterSet set({});
        set.clusters.append(new QMap<int, double>);
        set.clusters.append(new QMap<int, double>);
        for (int i = 0; i < 8; ++i) {
            set.clusters[0]->insert(i, 200);
            set.clusters[1]->insert(10 + i, c.second);
        }
        set.recombineLikeClusters();
        ASSERT_EQ(set.clusters.size(), c.clusters) << c.second;
        if (c.clusters == 1) {
            EXPECT_EQ(set.clusters[0]->size(), 16);
        }
    }
}

TEST(ClusterSet, ReturnToAnEarlierLevelStartsANewClusterThatMergesBack)
{
    // 100s, then 130s, then 100s again: three raw clusters; sorting and merging join the two 100s.
    ClusterSet set(joined(joined(run(100, 4, 0), run(130, 8, 0)), run(101, 4, 0)));
    ASSERT_EQ(set.clusters.size(), 2);
    EXPECT_EQ(set.clusters[0]->keys(), (QList<int>{0, 1, 2, 3, 12, 13, 14, 15}));
    EXPECT_DOUBLE_EQ(ClusterSet::getAvg(set.clusters[0]), 100.5);
    EXPECT_DOUBLE_EQ(ClusterSet::getAvg(set.clusters[1]), 130.0);
}

TEST(ClusterSet, NoUsablePositionsGiveNoCluster)
{
    EXPECT_TRUE(ClusterSet(std::vector<double>(12, -1)).clusters.isEmpty());
    ClusterSet empty({});
    EXPECT_TRUE(empty.clusters.isEmpty());
    EXPECT_TRUE(empty.data.isEmpty());

    // Re-clustering replaces what was there.
    ClusterSet set(run(100, 8, 1));
    ASSERT_EQ(set.clusters.size(), 1);
    set.setData({});
    EXPECT_TRUE(set.clusters.isEmpty());
}

TEST(ClusterSet, PruneDropsEntriesOutsideTheBandAroundTheMean)
{
    ClusterSet set({});
    set.clusters.append(new QMap<int, double>{{0, 100}, {1, 100}, {2, 100}, {3, 100}, {4, 150}});
    set.pruneClusters();  // mean 110: 100 lies exactly on the band's edge and stays
    EXPECT_EQ(set.clusters[0]->keys(), (QList<int>{0, 1, 2, 3}));
}

TEST(ClusterSet, AverageOfAnEmptyClusterIsNotANumber)
{
    QMap<int, double> empty;
    EXPECT_TRUE(std::isnan(ClusterSet::getAvg(&empty)));
}

TEST(ClusterSetStatistics, UnderBiasedLevel)
{
    EXPECT_DOUBLE_EQ(ClusterSet::getUnderBiased({10, 12, 14}), 13.32);
    EXPECT_DOUBLE_EQ(ClusterSet::getUnderBiased({14, 10, 12}), 13.32);
    EXPECT_DOUBLE_EQ(ClusterSet::getUnderBiased({7}), 7.0);
    EXPECT_DOUBLE_EQ(ClusterSet::getUnderBiased({}), -1.0);
}

TEST(ClusterSetStatistics, PercentageIntersection)
{
    struct Case { std::vector<double> scan; int percent; double level; double index; };
    const Case cases[] = {
        {{0, 10, 20, 30}, 50, 15.0, 1.0},
        {{30, 20, 10}, 50, 20.0, -1.0},
        {{5.9, 5.1}, 50, 5.0, -1.0},    // low and high both truncate to 5
        {{0, 10, 20, 30}, 33, 9.9, 0.0},  // a fraction of a percent is kept, not cut to 0
        {{0, 10, 20, 30}, 100, 30.0, 2.0},  // the level may equal the later entry
        {{-2.5, 3.7}, 50, 0.5, 0.0},    // truncation toward zero: -2 and 3
        {{4}, 50, 4.0, -1.0},
    };
    for (const Case& c : cases) {
        std::vector<double> scan = c.scan;
        double level = -99;
        EXPECT_DOUBLE_EQ(ClusterSet::getPercentageIntersection(scan, c.percent, level), c.index);
        EXPECT_DOUBLE_EQ(level, c.level);
    }
    std::vector<double> empty;
    double untouched = -99;
    EXPECT_DOUBLE_EQ(ClusterSet::getPercentageIntersection(empty, 50, untouched), -1.0);
    EXPECT_DOUBLE_EQ(untouched, -99);
    // Entries with no whole-number value are refused the same way, the level left untouched.
    const double inf = std::numeric_limits<double>::infinity();
    for (const double bad : {inf, -inf, std::nan(""), 3e9, -3e9}) {
        std::vector<double> scan{0, 10, bad, 30};
        EXPECT_DOUBLE_EQ(ClusterSet::getPercentageIntersection(scan, 50, untouched), -1.0) << bad;
        EXPECT_DOUBLE_EQ(untouched, -99) << bad;
    }
}
