// The closure finder's band rule on built scans: the 17 % level of the rise to the band's maximum.
#include "BlankAnalysis.h"
#include "DebugCapture.h"
#include "ScanTestImages.h"

#include "ifinder/BoxOInterfaces.h"
#include "ifinder/interfaces/Closure.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Plateaus of a band scan, each value repeated `count` times.
std::vector<double> plateaus(std::initializer_list<std::pair<double, int>> parts)
{
    std::vector<double> scan;
    for (const auto& [value, count] : parts)
        scan.insert(scan.end(), size_t(count), value);
    return scan;
}

}  // namespace

// The search smooths every band over two columns either side (weights w0, w1, w2 of the radius-6
// kernel, gain K = w0 + 2 w1 + 2 w2) and takes the first column past the first column's value plus
// 17 % of the rise to the column of the raw maximum; a maximum on the first column counts as on
// the last. Plateaus sit either side of that level, so a level of 15.3 % or 18.7 %, or a maximum
// left on the first column, moves the answer to another plateau's edge.
TEST(ClosureBandRule, FirstColumnPastSeventeenPercentOfTheRise)
{
    auto image = ScanTestImages::uniform(10, 10);
    BoxOInterfaces interfaces;
    Closure closure(*image, interfaces);
    closure.chunkRows = 2;
    closure.filter.setRadius(2.0);
    ASSERT_EQ(Closure::getClosurePct(), 0.17);
    const std::vector<double>& w = closure.filter.getKernel();
    const double gain = w[0] + 2 * w[1] + 2 * w[2];

    struct Case {
        const char* name;
        std::vector<double> scan;
        int position;
    };
    // 1: the rise runs from 100 K to the last column's (1101 w0+w1+w2, 1100 w1+w2): a level of
    // 270.1 K, between the plateaus 265 and 275, whose edge is column 20.
    // 2: the maximum 1200 on the first column: the rise runs to the last column, 1100 K, from
    // 1200 (w0+w1+w2) + 100 (w1+w2); the level lies between the columns either side of the edge
    // of the 650 and 1100 plateaus; from the first column alone it would lie one column earlier.
    // 3: a rise at once: column 1 is already past the level.
    // 4: the maximum 3000 on the first column and a last column of 2900 after 2015s: the level
    // from the last column lies above the 2015 plateau (2015 K), the one from the column before
    // it below, so only the last column's rise leaves the plateau to the final climb.
    // 5: two equal maxima: the first, column 10, sets the rise; the second would raise the level
    // past the column before the first edge.
    const Case cases[] = {
        {"rise through 17 %", plateaus({{100, 10}, {265, 10}, {275, 10}, {1100, 9}, {1101, 1}}), 20},
        {"maximum on the first column", plateaus({{1200, 1}, {100, 19}, {650, 10}, {1100, 10}}), 30},
        {"rise at once", plateaus({{100, 1}, {1100, 19}}), 1},
        {"last column, not the one before it", plateaus({{3000, 1}, {100, 19}, {2015, 19}, {2900, 1}}), 37},
        {"first of equal maxima", plateaus({{100, 10}, {1100, 10}, {500, 10}, {1100, 10}}), 8},
    };
    const double first = 100 * gain;
    const double last = 1101 * (w[0] + w[1] + w[2]) + 1100 * (w[1] + w[2]);
    const double level = first + 0.17 * (last - first);
    ASSERT_LT(265 * gain, level);
    ASSERT_GT(275 * gain, level);
    ASSERT_GT(265 * gain, first + 0.153 * (last - first));
    ASSERT_LT(275 * gain, first + 0.187 * (last - first));
    const double firstMax = 1200 * (w[0] + w[1] + w[2]) + 100 * (w[1] + w[2]);
    const double maxLevel = firstMax + 0.17 * (1100 * gain - firstMax);
    const double beforeEdge = 650 * (w[0] + w[1] + w[2]) + 1100 * (w[1] + w[2]);
    ASSERT_LE(beforeEdge, maxLevel);
    ASSERT_GT(650 * (w[1] + w[2]) + 1100 * (w[0] + w[1] + w[2]), maxLevel);
    ASSERT_GT(beforeEdge, firstMax);
    const double spike = 3000 * (w[0] + w[1] + w[2]) + 100 * (w[1] + w[2]);
    const double lastColumn = 2900 * (w[0] + w[1] + w[2]) + 2015 * (w[1] + w[2]);
    const double beforeLast = 2015 * (w[0] + w[1] + w[2]) + 2900 * (w[1] + w[2]);
    ASSERT_LT(2015 * gain, spike + 0.17 * (lastColumn - spike));
    ASSERT_GT(2015 * gain, spike + 0.17 * (beforeLast - spike));
    const double firstOfTwo = 100 * (w[1] + w[2]) + 1100 * (w[0] + w[1] + w[2]);
    const double edge = 100 * (w[0] + 2 * w[1] + w[2]) + 1100 * w[2];
    ASSERT_GT(edge, 100 * gain + 0.17 * (firstOfTwo - 100 * gain));
    ASSERT_LT(edge, 100 * gain + 0.17 * (1100 * gain - 100 * gain));

    for (const Case& c : cases) {
        DebugCapture log;
        EXPECT_EQ(closure.bandPosition(c.scan, 7, Closure::getClosurePct()), c.position) << c.name;
        EXPECT_FALSE(log.has(" Not even trying ")) << c.name;
    }
}

// A band whose smoothed scan ends below its first column gives no position and says so; a flat
// band (no rise at all) gives none either, quietly.
TEST(ClosureBandRule, FallingBandIsNotTried)
{
    auto image = ScanTestImages::uniform(10, 10);
    BoxOInterfaces interfaces;
    Closure closure(*image, interfaces);
    closure.chunkRows = 2;
    closure.filter.setRadius(2.0);
    const std::vector<double>& w = closure.filter.getKernel();
    // The maximum 2000 on the first column: the rise to the last column, 1100 K, is negative.
    const std::vector<double> falling = plateaus({{2000, 1}, {100, 19}, {1100, 10}});
    ASSERT_LT(1100 * (w[0] + 2 * w[1] + 2 * w[2]), 2000 * (w[0] + w[1] + w[2]) + 100 * (w[1] + w[2]));
    {
        DebugCapture log;
        EXPECT_EQ(closure.bandPosition(falling, 7, 0.17), -1);
        EXPECT_TRUE(log.messages().contains(QStringLiteral(" Not even trying  7  to  9"))) << log.messages().join('|').toStdString();
    }
    {
        DebugCapture log;
        EXPECT_EQ(closure.bandPosition(plateaus({{500, 20}}), 7, 0.17), -1);
        EXPECT_FALSE(log.has(" Not even trying "));
    }
}

// The search hands each band to the band rule at the stored fraction. Every row of the frame holds
// the same green profile, so every band's scan is the same: dark (100), four plateaus, then the
// closure (1100). The smoothed scan rises from 100 to about 969 at its last column, so the 16, 17
// and 18 % levels (239, 248, 256) each fall between two plateaus (235, 243, 252, 262) and the
// three fractions give three different plateau edges. Every band's vote is the one at 17 %.
TEST(ClosureBandRule, TheSearchVotesEveryBandAtTheStoredFraction)
{
    DebugCapture quiet;
    ASSERT_EQ(Closure::getClosurePct(), 0.17);
    constexpr int COLUMNS = 400;
    const int windowStart = COLUMNS - 276;
    const auto green = [windowStart](int, int column) -> short {
        const int x = column - windowStart;
        if (x < 40)
            return 100;
        if (x >= 80)
            return 1100;
        const short stairs[] = {235, 243, 252, 262};
        return stairs[(x - 40) / 10];
    };
    auto image = ScanTestImages::fromMosaic(200, COLUMNS, green);
    BlankAnalysis blank;
    blank.interfaces.buffyCenterRow.set(100.0);
    blank.interfaces.centerRow.set(100.0);
    Closure closure(*image, blank.interfaces);
    closure.findInterface(&blank.analysis);

    ASSERT_FALSE(closure.chunkPositions.empty());
    const std::vector<double> scan =
        Interface::getClosureRowScan(closure.windowStart, closure.windowEnd, *image, 100, short(closure.chunkRows));
    const int atSixteen = closure.bandPosition(scan, 100, 0.16);
    const int atSeventeen = closure.bandPosition(scan, 100, 0.17);
    const int atEighteen = closure.bandPosition(scan, 100, 0.18);
    ASSERT_LT(atSixteen, atSeventeen);
    ASSERT_LT(atSeventeen, atEighteen);
    for (size_t band = 0; band < closure.chunkPositions.size(); ++band)
        EXPECT_EQ(closure.chunkPositions[band], atSeventeen) << "band " << band;
}
