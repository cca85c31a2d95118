// The finder base's vector tools: unfound and outlier removal, sums, differences, ranges, angles.
#include "ifinder/Interface.h"

#include "DebugCapture.h"

#include <gtest/gtest.h>

#include <limits>
#include <climits>

#include <cmath>

using Vec = std::vector<double>;

TEST(RemoveUnfound, ErasesOnlyMinusOneAndKeepsOrder)
{
    Vec list{-1, 5, -1.5, -1, 3, 0};
    Interface::removeUnfound(list);
    EXPECT_EQ(list, (Vec{5, -1.5, 3, 0}));
}

TEST(RemoveOutliers, SinglePass)
{
    struct Case { Vec in; double k; int removed; Vec out; };
    const Case cases[] = {
        {{-1, -1, 5}, 2.0, 2, {5}},
        {{10, 10, 10, 0}, 1.0, 1, {10, 10, 10}},  // only the 0 (0 or less) goes
        {{-1}, 1.0, 1, {}},
        {{}, 1.0, 0, {}},
        {{100, 101, 99, 100, 160}, 1.0, 1, {100, 101, 99, 100}},
        // The mean comes from a sum truncated after every addition: 2, 4, 6, 8, then 11 instead of
        // 15.5, so the mean is 2.2 and with sd 0.447 every entry lies above mean + sd.
        {{2.9, 2.9, 2.9, 2.9, 3.9}, 1.0, 5, {}},
    };
    for (const Case& c : cases) {
        Vec list = c.in;
        EXPECT_EQ(Interface::removeOutliers(list, c.k), c.removed);
        EXPECT_EQ(list, c.out);
    }
}

TEST(RemoveOutliersRSE, RemovesOneAtATimeUntilSettledOrHalfGone)
{
    struct Case { Vec in; double k; bool settled; Vec out; };
    const Case cases[] = {
        // Ten entries, four unfound: the limit is 5, so after 500 goes the list is at the limit.
        {{100, 101, 99, 100, -1, -1, -1, -1, 300, 500}, 1.0, false, {100, 101, 99, 100, 300}},
        // Small spread after dropping the unfound entries.
        {{100, 100, 101, 99, -1, 100}, 1.0, true, {100, 100, 101, 99, 100}},
        // Nothing outside the bounds.
        {{10, 20, 30, 40}, 3.0, true, {10, 20, 30, 40}},
        // An entry of 0 or less is an outlier whatever the bounds; then the spread is small.
        {{0, 50, 51, 52, 50, 51}, 5.0, true, {50, 51, 52, 50, 51}},
        // Farthest first: 10 before 180; then the rest is tight.
        {{100, 100, 101, 100, 99, 100, 180, 10}, 1.0, true, {100, 100, 101, 100, 99, 100}},
        // Nothing to do with an empty or tiny list.
        {{}, 1.0, false, {}},
        {{-1, -1}, 1.0, false, {}},
    };
    for (const Case& c : cases) {
        Vec list = c.in;
        EXPECT_EQ(Interface::removeOutliersRSE(list, c.k), c.settled);
        EXPECT_EQ(list, c.out);
    }
}

TEST(IntegrateScan, SumsTheIndicesInsideTheScan)
{
    Vec scan{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(Interface::integrateScan(5, 2, scan), 0.0);
    EXPECT_EQ(Interface::integrateScan(3, 1000, scan), 4 + 5 + 6 + 7 + 8 + 9 + 10);
    EXPECT_EQ(Interface::integrateScan(2, 2, scan), 3);
    EXPECT_EQ(Interface::integrateScan(10, 12, scan), 0.0);
    EXPECT_EQ(Interface::integrateScan(-3, -5, scan), 0.0);
    EXPECT_THROW(Interface::integrateScan(-1, 3, scan), std::out_of_range);
}

TEST(ConsolidateScans, AveragesColumnByColumn)
{
    Vec a{1, 2, 3}, b{3, 4, 5, 6}, shorter{1};
    EXPECT_EQ(Interface::consolodateClusteredScans({&a, &b}), (Vec{2, 3, 4}));
    EXPECT_TRUE(Interface::consolodateClusteredScans({}).empty());
    EXPECT_THROW(Interface::consolodateClusteredScans({&a, &shorter}), std::out_of_range);
}

TEST(Derivative, ShiftsTheDifferencesByTheSmallestMagnitude)
{
    DebugCapture log;
    Vec falling{3, 1, 4};
    EXPECT_EQ(Interface::derivative(falling), (Vec{0, 5}));
    EXPECT_EQ(log.messages(), QStringList{"Min:  -2"});
    Vec rising{1, 2, 4};
    EXPECT_EQ(Interface::derivative(rising), (Vec{2, 3}));
    Vec one{1};
    EXPECT_THROW(Interface::derivative(one), std::out_of_range);
    Vec none;
    EXPECT_THROW(Interface::derivative(none), std::out_of_range);
}

TEST(GetRange, MaximumIndexStaysMinusOneWhenTheFirstEntryIsLargest)
{
    struct Case { Vec list; double min, max; int minIndex, maxIndex; };
    const Case cases[] = {
        {{9, 3, 5}, 3, 9, 1, -1},
        {{3, 9, -1, 1}, 1, 9, 3, 1},  // -1 is skipped for the minimum
        {{}, -1, -1, -1, -1},
        {{4, 4, 4}, 4, 4, -1, -1},
        {{-1, -1}, -1, -1, -1, -1},
        {{2, 5, 5, 1, 1}, 1, 5, 3, 1},  // first of equals on both sides
    };
    for (const Case& c : cases) {
        Vec list = c.list;
        double min = 0, max = 0;
        int minIndex = 0, maxIndex = 0;
        Interface::getRange(list, min, max, minIndex, maxIndex);
        EXPECT_EQ(min, c.min);
        EXPECT_EQ(max, c.max);
        EXPECT_EQ(minIndex, c.minIndex);
        EXPECT_EQ(maxIndex, c.maxIndex);
        double min2 = 0, max2 = 0;
        Interface::getRange(list, min2, max2);
        EXPECT_EQ(min2, c.min);
        EXPECT_EQ(max2, c.max);
    }
}

TEST(GetTheta, AngleInDegreesWithTheStoredFactor)
{
    Vec scan{0, 10, 20, 60};
    // top 60: atan(((20 - 10) / 72) x 220 / 1) x the stored factor.
    EXPECT_DOUBLE_EQ(Interface::getTheta(1, 2, scan), std::atan((10.0 / 72.0) * 220.0) * 57.295780490442965);
    EXPECT_DOUBLE_EQ(Interface::getTheta(1.9, 2.7, scan), std::atan((10.0 / 72.0) * 220.0 / 0.8) * 57.295780490442965);
    EXPECT_THROW(Interface::getTheta(1, 4, scan), std::out_of_range);
    EXPECT_THROW(Interface::getTheta(-1, 2, scan), std::out_of_range);
    // Positions with no index: refused before any conversion.
    const double inf = std::numeric_limits<double>::infinity();
    for (const double bad : {inf, std::nan(""), 18446744073709551616.0, 1e300, 4.0}) {
        EXPECT_THROW(Interface::getTheta(bad, 2, scan), std::out_of_range) << bad;
        EXPECT_THROW(Interface::getTheta(1, bad, scan), std::out_of_range) << bad;
    }
    // A scan of negative values: top stays 0, the ratio is infinite and the angle 90 degrees.
    Vec negative{-5, -3};
    EXPECT_NEAR(Interface::getTheta(0, 1, negative), 90.0, 1e-5);
}

TEST(MinToMaxScan, EndsAtTheFirstLargestEntry)
{
    Vec scan{3, 1, 7, 2, 7, 0};
    EXPECT_EQ(Interface::minToMaxScan(scan), (Vec{3, 1, 7}));
    Vec empty;
    EXPECT_TRUE(Interface::minToMaxScan(empty).empty());
}

TEST(ListContains, ExactMatchOnly)
{
    Vec list{1.5, 2, 3};
    EXPECT_TRUE(Interface::listContains(list, 2.0));
    EXPECT_FALSE(Interface::listContains(list, 1.5000001));
}
