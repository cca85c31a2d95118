// The red cell/granulocyte finder's earlier row-by-row search (findOld): the threshold search on
// each row's smoothed red + green, cleaned at 2 standard deviations, then positions below mean - SD
// searched again on their own row and positions above mean + SD dropped.
#include "RodAnalysis.h"
#include "ScanTestImages.h"

#include "ifinder/BoxOInterfaces.h"
#include "ifinder/interfaces/RbcGrans.h"

#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <vector>

namespace {

constexpr int ROWS = 100;
constexpr int COLUMNS = 200;
constexpr short WINDOW_START = 20;
constexpr short WINDOW_END = 180;
// With the finder's half-height of 35 the rows searched are 15 to 84.
constexpr double CENTRE = 50.5;
constexpr int FIRST_ROW = 15;
constexpr int ROWS_SEARCHED = 70;
constexpr short BRIGHT = 1500;
constexpr short MIDDLE = 1100;
constexpr short DIM = 700;
// An edge past the window's end: the row has none inside the window.
constexpr int NO_EDGE = 190;

// A grey frame: row r is bright up to column edge(r), dim from it on. The demosaic places an
// edge one column later on odd rows than on even rows.
std::unique_ptr<Img::Image> edgeFrame(const std::function<int(int)>& edge)
{
    return ScanTestImages::fromMosaic(ROWS, COLUMNS, [&](int r, int c) -> short { return c < edge(r) ? BRIGHT : DIM; });
}

struct Search {
    explicit Search(Img::Image& image, short windowStart = WINDOW_START, bool direction = true)
        : finder(image, interfaces)
    {
        interfaces.buffyCenterRow.set(CENTRE);
        finder.windowStart = windowStart;
        finder.windowEnd = WINDOW_END;
        finder.setDirection(direction);
        found = finder.findOld();
    }
    QuietDebug quiet;
    BoxOInterfaces interfaces;
    RbcGrans finder;
    bool found = false;
};

double mean(const std::vector<double>& v, size_t from, size_t to)
{
    return std::accumulate(v.begin() + long(from), v.begin() + long(to), 0.0) / double(to - from);
}

}  // namespace

TEST(RbcGransOld, FindOldTakesOnePositionPerRowOfTheBand)
{
    auto image = edgeFrame([](int) { return 100; });
    Search first(*image);
    const std::vector<double>& positions = first.finder.chunkPositions;
    ASSERT_EQ(positions.size(), size_t(ROWS_SEARCHED));
    ASSERT_GE(positions[0], 100.0);
    ASSERT_LE(positions[0], 104.0);
    for (size_t i = 2; i < positions.size(); ++i)
        ASSERT_EQ(positions[i], positions[i - 2]) << i;
    EXPECT_TRUE(first.found);
    EXPECT_EQ(first.finder.chunkRows, 1);
    EXPECT_TRUE(first.interfaces.rbcGrans.list().startsWith(QStringLiteral("1,%1,%2,").arg(positions[0]).arg(positions[1])));
    EXPECT_EQ(first.interfaces.rbcGrans.get(), mean(positions, 0, positions.size()));
    // The positions are image columns whatever the window's start.
    Search later(*image, WINDOW_START + 10);
    EXPECT_EQ(later.finder.chunkPositions, positions);
}

TEST(RbcGransOld, FindOldSearchesFromTheWindowsEndUnlessTheDirectionIsOff)
{
    // Bright to middle at column 80, middle to dim at 120; each edge alone on the frames below.
    auto two = ScanTestImages::fromMosaic(ROWS, COLUMNS, [](int, int c) -> short {
        return c < 80 ? BRIGHT : c < 120 ? MIDDLE : DIM;
    });
    auto firstEdge = ScanTestImages::fromMosaic(ROWS, COLUMNS, [](int, int c) -> short { return c < 80 ? BRIGHT : MIDDLE; });
    auto secondEdge = ScanTestImages::fromMosaic(ROWS, COLUMNS, [](int, int c) -> short { return c < 120 ? MIDDLE : DIM; });
    Search fromEnd(*two, WINDOW_START, true);
    Search fromStart(*two, WINDOW_START, false);
    EXPECT_EQ(fromEnd.finder.chunkPositions, Search(*secondEdge).finder.chunkPositions);
    EXPECT_EQ(fromStart.finder.chunkPositions, Search(*firstEdge).finder.chunkPositions);
    EXPECT_GT(fromEnd.finder.position, 110.0);
    EXPECT_LT(fromStart.finder.position, 90.0);
}

TEST(RbcGransOld, FindOldLeavesRowsWithoutAnEdgeOut)
{
    // The first ten rows of the band have no edge inside the window.
    auto image = edgeFrame([](int r) { return r < FIRST_ROW + 10 ? NO_EDGE : 100; });
    Search s(*image);
    const std::vector<double>& positions = s.finder.chunkPositions;
    ASSERT_EQ(positions.size(), size_t(ROWS_SEARCHED));
    EXPECT_EQ(std::vector<double>(positions.begin(), positions.begin() + 10), std::vector<double>(10, -1.0));
    EXPECT_EQ(std::count(positions.begin() + 10, positions.end(), -1.0), 0);
    EXPECT_TRUE(s.found);
    EXPECT_EQ(s.finder.position, mean(positions, 10, positions.size()));

    auto none = edgeFrame([](int) { return NO_EDGE; });
    Search nothing(*none);
    EXPECT_FALSE(nothing.found);
    EXPECT_EQ(nothing.finder.chunkPositions, std::vector<double>(ROWS_SEARCHED, -1.0));
    EXPECT_FALSE(nothing.interfaces.rbcGrans.valid());
}

TEST(RbcGransOld, FindOldDropsPositionsAboveMeanPlusSd)
{
    // 49 rows with the edge at 100, the last 21 of the band with it 8 columns on (the row at the
    // border takes the later edge too): those lie between one and two standard deviations above
    // the mean, survive the cleaning and are then dropped.
    auto image = edgeFrame([](int r) { return r < FIRST_ROW + 49 ? 100 : 108; });
    Search s(*image);
    std::vector<double> atEdge;
    for (const double p : s.finder.chunkPositions)
        if (p <= 104)
            atEdge.push_back(p);
        else
            ASSERT_GE(p, 108.0);
    ASSERT_GE(atEdge.size(), 47u);
    ASSERT_LE(atEdge.size(), 50u);
    EXPECT_TRUE(s.found);
    EXPECT_DOUBLE_EQ(s.finder.position, mean(atEdge, 0, atEdge.size()));
}

TEST(RbcGransOld, FindOldSearchesLowInteriorPositionsAgainOnTheirOwnRow)
{
    // The first 21 rows of the band (and the row above it) have the edge 8 columns before the
    // rest: between one and two standard deviations below the mean. The rows higher up have it
    // one column on, where a search on the wrong rows would move low positions into mean ± SD.
    auto image = edgeFrame([](int r) { return r < FIRST_ROW - 1 ? 101 : r < FIRST_ROW + 21 ? 92 : 100; });
    Search s(*image);
    const std::vector<double>& positions = s.finder.chunkPositions;
    ASSERT_LE(positions.front(), 96.0);
    std::vector<double> atEdge;
    size_t low = 0;
    for (const double p : positions)
        if (p >= 100)
            atEdge.push_back(p);
        else
            low += p <= 96;
    ASSERT_EQ(low + atEdge.size(), size_t(ROWS_SEARCHED));
    ASSERT_GE(low, 20u);
    // Searched again from itself on its own row, a low position finds nothing within mean ± SD
    // and is dropped; the first position is not interior and stays.
    EXPECT_TRUE(s.found);
    EXPECT_DOUBLE_EQ(s.finder.position, (positions.front() + mean(atEdge, 0, atEdge.size()) * double(atEdge.size())) /
                                            double(atEdge.size() + 1));
}

TEST(RbcGransOld, FindOldCleansAtTwoStandardDeviations)
{
    // The first rows of the band have the edge 30 columns before the rest, the last rows none.
    // The low positions lie 1.9 standard deviations from the mean (14 of 65 positions) and
    // survive the cleaning, or 2.1 (12 of 65) and are cleaned away; the demosaic gives the last low
    // row of 15 and of 13 the later edge. A low position that survives
    // is searched again and dropped, except the first, which is not interior and stays in the mean.
    const struct {
        int lowRows;
        int lowFound;
        int rowsWithout;
        bool survives;
    } cases[] = {{15, 14, 5, true}, {13, 12, 5, false}};
    for (const auto& c : cases) {
        auto image = edgeFrame([&](int r) {
            return r < FIRST_ROW + c.lowRows ? 70 : r >= FIRST_ROW + ROWS_SEARCHED - c.rowsWithout ? NO_EDGE : 100;
        });
        Search s(*image);
        const std::vector<double>& positions = s.finder.chunkPositions;
        std::vector<double> atEdge;
        int low = 0;
        for (const double p : positions)
            if (p >= 100)
                atEdge.push_back(p);
            else if (p >= 0)
                low += p <= 74;
        ASSERT_EQ(low, c.lowFound) << c.lowRows;
        ASSERT_EQ(low + int(atEdge.size()), ROWS_SEARCHED - c.rowsWithout) << c.lowRows;
        EXPECT_TRUE(s.found) << c.lowRows;
        if (c.survives) {
            const double edgeSum = mean(atEdge, 0, atEdge.size()) * double(atEdge.size());
            EXPECT_DOUBLE_EQ(s.finder.position, (positions.front() + edgeSum) / double(atEdge.size() + 1));
        } else {
            // Only edge positions (101 and 102) are left; one low position would pull the mean
            // below 101.
            EXPECT_GE(s.finder.position, 101.0) << c.lowRows;
        }
    }
}
