// The buffy-coat finders' rules at their limits, on profiles and position lists built here: the
// shared step searches, the red cell/granulocyte streaming ratio, the granulocyte/lymph-mono
// threshold crossing and the position checks of the granulocyte/lymph-mono and lymph-mono/platelet
// finders.
#include "BlankAnalysis.h"
#include "cbc/OxelError.h"
#include "cbc/OxelResultSet.h"
#include "ifinder/BoxOInterfaces.h"
#include "ifinder/FullAnalysis.h"
#include "ifinder/GaussianFilter2D.h"
#include "ifinder/ImageEnvironment.h"
#include "ifinder/RawImage.h"
#include "ifinder/interfaces/ControlLm.h"
#include "ifinder/interfaces/GransLm.h"
#include "ifinder/interfaces/LmPlt.h"
#include "ifinder/interfaces/RbcGrans.h"
#include "ifinder/interfaces/StepSearch.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

}  // namespace

// The steepest step is the index k of the pair (k, k + 1), searched over k in [first, last); equal
// steps keep the lower k.
TEST(BuffyStepRules, SteepestFallAndRiseGiveTheLowerIndexOfTheirPair)
{
    struct Case {
        const char* name;
        std::vector<double> scan;
        int first, last, fall, rise;
    };
    const Case cases[] = {
        // Falls of 2 at k = 1 and 3 at k = 3; a rise of 1 at k = 4.
        {"largest of two falls", {5, 5, 3, 3, 0, 1}, 0, 5, 3, 4},
        {"equal steps keep the lower index", {4, 2, 2, 0, 2, 4}, 0, 5, 0, 3},
        // The fall of 9 at k = 0 and the rise at k = 1 lie before the range.
        {"range starts at first", {9, 0, 5, 4, 6}, 2, 4, 2, 3},
        // Only k = 0 (no change) is searched: the fall at k = 1 lies at last.
        {"last is excluded", {5, 5, 0, 7}, 0, 1, -1, -1},
        {"empty range", {5, 0, 5}, 1, 1, -1, -1},
        {"flat scan", {3, 3, 3}, 0, 2, -1, -1},
        {"range past the scan stops at its end", {1, 0}, 0, 5, 0, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StepSearch::steepestFall(c.scan, c.first, c.last), c.fall) << c.name;
        EXPECT_EQ(StepSearch::steepestRise(c.scan, c.first, c.last), c.rise) << c.name;
    }
}

// fallingRange: last is n − 1 when scan[n − 2] reaches the low threshold, else one past the last
// value that does; first is one before the first value from 2 on at or below the high threshold,
// when scan[1] lies above it.
TEST(BuffyStepRules, FallingRangeBoundsTheFallBetweenItsThresholds)
{
    // min 0, max 10: thresholds are 10 × the fractions.
    const std::vector<double> fall = {10, 10, 8, 6, 4, 2, 0};
    struct Case {
        const char* name;
        double lowPct, highPct;
        int first, last;
    };
    const Case cases[] = {
        {"whole range", 0.0, 1.0, 0, 6},          // scan[5] = 2 ≥ 0; scan[1] = 10 is not above 10
        {"both thresholds inside", 0.5, 0.7, 2, 4},  // scan[3] = 6 ≥ 5 is the last; scan[3] = 6 ≤ 7
        {"value equal to the low threshold counts", 0.4, 0.7, 2, 5},  // scan[4] = 4 ≥ 4
        {"second-to-last value equal to the low threshold", 0.2, 0.7, 2, 6},  // scan[5] = 2 ≥ 2
        {"value equal to the high threshold counts", 0.35, 0.8, 1, 5},  // scan[2] = 8 ≤ 8
        {"low threshold just above a value", 0.41, 0.7, 2, 4},
        {"high threshold just below a value", 0.35, 0.79, 2, 5},
    };
    for (const Case& c : cases) {
        std::vector<double> scan = fall;
        int first = -9, last = -9;
        ASSERT_TRUE(StepSearch::fallingRange(scan, c.lowPct, c.highPct, false, first, last)) << c.name;
        EXPECT_EQ(first, c.first) << c.name;
        EXPECT_EQ(last, c.last) << c.name;
    }

    // A synthetic control searches the whole scan but its last pair.
    std::vector<double> scan = fall;
    int first = -9, last = -9;
    ASSERT_TRUE(StepSearch::fallingRange(scan, 0.5, 0.7, true, first, last));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 5);

    std::vector<double> single = {4};
    EXPECT_FALSE(StepSearch::fallingRange(single, 0.0, 1.0, false, first, last));

    // Only the first value reaches the low threshold (9): the range ends one past it.
    std::vector<double> steep = {10, 8, 6, 4, 2, 0};
    ASSERT_TRUE(StepSearch::fallingRange(steep, 0.9, 1.0, false, first, last));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 1);
}

// A band's window runs from savedStart + inP to savedStart + inG, both kept while they lie within
// columns 0 to 2300; an end before the platelet landmark becomes the granulocyte landmark; steps
// outside fall back to the landmarks, and there is no window when a landmark is missing.
TEST(BuffyStepRules, WindowFromStepsKeepsColumnsZeroTo2300)
{
    struct Case {
        const char* name;
        int savedStart, inP, inG;
        short platsLoc, fallbackStart, gransLoc;
        bool placed;
        short start, end;
    };
    const Case cases[] = {
        {"steps inside", 1000, 10, 60, 1000, 900, 1100, true, 1010, 1060},
        {"column 0 is inside", 0, 0, 0, 0, 5, 9, true, 0, 0},
        {"column 2300 is inside", 2200, 100, 100, 0, 5, 9, true, 2300, 2300},
        {"start past 2300", 2200, 101, 100, 0, 5, 9, true, 5, 9},
        {"end past 2300", 2200, 100, 101, 0, 5, 9, true, 5, 9},
        {"start before column 0", 0, -1, 10, 0, 5, 9, true, 5, 9},
        {"end before the platelet landmark", 1000, 10, 20, 1050, 900, 1100, true, 1010, 1100},
        {"no granulocyte landmark to fall back to", 2200, 101, 100, 0, 5, -1, false, -3, -3},
    };
    for (const Case& c : cases) {
        short start = -3, end = -3;
        EXPECT_EQ(StepSearch::windowFromSteps(c.savedStart, c.inP, c.inG, c.platsLoc, c.fallbackStart, c.gransLoc,
                                              start, end),
                  c.placed)
            << c.name;
        EXPECT_EQ(start, c.start) << c.name;
        EXPECT_EQ(end, c.end) << c.name;
    }
}

// risingRange (default fractions 0 and 1): first is one past the last value at the minimum before
// the last pair, last is one before the first value from there at the maximum.
TEST(BuffyStepRules, RisingRangeBoundsTheRiseBetweenMinimumAndMaximum)
{
    struct Case {
        const char* name;
        std::vector<double> scan;
        int first, last, rise;
    };
    const Case cases[] = {
        // min 0 at 1, max 9 first reached at 4: the rise 2→5 at k = 2 is the only one searched.
        {"between minimum and maximum", {3, 0, 2, 5, 9, 9}, 2, 3, 2},
        // The minimum twice: the later one (k = 3) bounds the range; the rise of 8 at k = 0 is outside.
        {"later minimum", {0, 8, 4, 0, 3, 8, 8}, 4, 4, -1},
        {"minimum in the last pair is not looked at", {5, 9, 2, 0}, 0, 0, -1},
    };
    for (const Case& c : cases) {
        std::vector<double> scan = c.scan;
        int first = -9, last = -9;
        ControlLm::risingRange(scan, first, last);
        EXPECT_EQ(first, c.first) << c.name;
        EXPECT_EQ(last, c.last) << c.name;
        EXPECT_EQ(StepSearch::steepestRise(scan, first, last), c.rise) << c.name;
    }
}

// A chunk streams when the granulocytes above its step (8 columns up to it) are at most 1.2 times
// the red cells from it on (11 columns); the search toward the float bottom then takes the column
// of the largest ratio before "Float Bottom" − 50.
TEST(BuffyStepRules, StreamingRatioOfOnePointTwoIsStreaming)
{
    constexpr int step = 100;
    // Granulocytes `grans` up to the step, red cells 17 after it: 8 × grans / (grans + 170).
    const auto rowScan = [](double grans) {
        std::vector<double> scan(300, 17.0);
        for (int i = 0; i <= step; ++i)
            scan[size_t(i)] = grans;
        return scan;
    };
    const auto ratio = [](std::vector<double>& scan, int c) {
        return Interface::integrateScan(c - 7, c, scan) / Interface::integrateScan(c, c + 10, scan);
    };
    struct Case {
        const char* name;
        double grans;
        int searchEnd;  // "Float Bottom" − 50
        int verdict, corrected;
    };
    const Case cases[] = {
        {"above 1.2 keeps the step", 31, step, 1, -1},                   // 248 / 201
        {"exactly 1.2 streams", 30, step, 3, step},                      // 240 / 200
        {"exactly 1.2 moves to a stronger column", 30, step + 5, 2, -2},  // the best of the 5 columns
    };
    for (const Case& c : cases) {
        BlankAnalysis blank;
        RbcGrans finder(blank.analysis.image, blank.interfaces);
        blank.interfaces.floatBottom.set(c.searchEnd + 50);
        std::vector<double> scan = rowScan(c.grans);
        const double atStep = ratio(scan, step);
        if (c.grans == 30)
            ASSERT_EQ(atStep, 1.2) << c.name;
        else
            ASSERT_GT(atStep, 1.2) << c.name;
        int corrected = c.corrected;
        if (corrected == -2) {
            double best = atStep;
            for (int i = step; i < c.searchEnd; ++i)
                if (ratio(scan, i) > best) {
                    best = ratio(scan, i);
                    corrected = i;
                }
            ASSERT_GT(best, 1.2) << c.name;
        }
        EXPECT_EQ(finder.isGransChunkStreaming(step, scan), c.verdict) << c.name;
        EXPECT_EQ(finder.correctedColumn, corrected) << c.name;
    }
}

namespace {
std::vector<double> chunkProfile;
std::vector<double> profileScan(short, short, Img::Image&, short, short) { return chunkProfile; }

// The rule of the threshold crossing on the smoothed profile: the first index from the minimum up
// to n − 2 above min + (last − min) × critical / 100; none when the contrast is under 0.02 with the
// minimum above 0.21.
int crossing(const std::vector<double>& smoothed, double criticalValue)
{
    size_t lowAt = 0;
    for (size_t k = 1; k < smoothed.size(); ++k)
        if (smoothed[k] < smoothed[lowAt])
            lowAt = k;
    const double low = smoothed[lowAt], high = smoothed.back();
    if (high - low < 0.02 && low > 0.21)
        return -1;
    const double critical = low + (high - low) * criticalValue / 100.0;
    for (size_t k = lowAt; k + 2 <= smoothed.size(); ++k)
        if (smoothed[k] > critical)
            return int(k);
    return -1;
}
}  // namespace

// findChunk places the band's boundary where its smoothed colour scan first climbs the critical
// percentage from its minimum to its last value.
TEST(BuffyStepRules, GransLmChunkCrossesTheCriticalLevel)
{
    ZubFilters::GaussianFilter2D smoothing;
    smoothing.init(2.0);
    std::vector<double> unit(5, 1.0);
    smoothing.apply(unit);
    const double gain = unit[2];  // what the smoothing does to a flat level

    std::vector<double> ramp(40, 0.0);
    for (size_t k = 20; k < ramp.size(); ++k)
        ramp[k] = double(k - 20) / 20.0;
    // Smoothing spreads the last value's rise over the last three, but only the last climbs 45 %.
    std::vector<double> lastOnly(30, 0.1);
    lastOnly.back() = 0.9;
    // The last two raised: the last column but one is the first to climb 45 %.
    std::vector<double> lastTwo(30, 0.1);
    lastTwo[28] = lastTwo[29] = 0.9;
    std::vector<double> fallingToEnd(30);
    for (size_t k = 0; k < fallingToEnd.size(); ++k)
        fallingToEnd[k] = 1.0 - double(k) / 30.0;

    // Flat low levels with a small rise at the end: the contrast and the low level on each side of
    // their limits (0.02 and 0.21, measured on the smoothed scan).
    const auto lowContrast = [&](double low, double contrast) {
        std::vector<double> p(30, low / gain);
        for (size_t k = 20; k < p.size(); ++k)
            p[k] = (low + contrast) / gain;
        return p;
    };
    struct Case {
        const char* name;
        std::vector<double> profile;
        double criticalValue;
        bool found;
    };
    const Case cases[] = {
        {"ramp at 45", ramp, 45.0, true},
        {"ramp at 5", ramp, 5.0, true},
        {"minimum at the last index", fallingToEnd, 45.0, false},
        {"crossing only at the last index", lastOnly, 45.0, false},
        {"crossing at the last index but one", lastTwo, 45.0, true},
        {"low contrast, low level above 0.21", lowContrast(0.215, 0.019), 45.0, false},
        {"low contrast, low level below 0.21", lowContrast(0.205, 0.019), 45.0, true},
        {"enough contrast above 0.21", lowContrast(0.215, 0.021), 45.0, true},
    };
    int at45 = -1, at5 = -1;
    for (const Case& c : cases) {
        BlankAnalysis blank;
        GransLm finder(blank.analysis.image, blank.interfaces, blank.interfaces.bottomOfLms, c.criticalValue, 0);
        finder.scanFunction = &profileScan;
        chunkProfile = c.profile;
        std::vector<double> smoothed = c.profile;
        smoothing.apply(smoothed);
        const int expected = crossing(smoothed, c.criticalValue);
        EXPECT_EQ(expected >= 0, c.found) << c.name;
        if (c.profile == lastOnly) {
            const double low = smoothed.front(), critical = low + (smoothed.back() - low) * 0.45;
            ASSERT_LE(smoothed[smoothed.size() - 2], critical);
            ASSERT_GT(smoothed.back(), critical);
        }
        EXPECT_EQ(finder.findChunk(&blank.analysis), double(expected)) << c.name;
        if (c.profile == lastTwo) {
            EXPECT_EQ(expected, 28);
        }
        if (c.profile == ramp)
            (c.criticalValue == 45.0 ? at45 : at5) = expected;
    }
    // The low 5 % level lies nearer the minimum than the 45 % level.
    EXPECT_LT(at5, at45);

}

// verifyInterface accepts the mean when more than a tenth of the found positions remain and at least
// 11 of them; positions that needed cleaning and still span 14 columns or more mark a human sample
// unreadable, while the mean is still written.
TEST(BuffyStepRules, GransLmKeepsElevenPositionsAndMoreThanATenth)
{
    struct Case {
        const char* name;
        int kept, unfound;
        bool found;
    };
    const Case cases[] = {
        {"10 of 10", 10, 0, false},
        {"11 of 11", 11, 0, true},
        {"11 of 110 is exactly a tenth", 11, 99, false},
        {"11 of 109", 11, 98, true},
    };
    for (const Case& c : cases) {
        BlankAnalysis blank;
        blank.interfaces.tubeType = BoxOInterfaces::HUMAN_BLOOD;
        GransLm finder(blank.analysis.image, blank.interfaces, blank.interfaces.bottomOfLms, 45.0, 0);
        // 12 columns apart: not continuous, and none an outlier; the unfound rows are cleaned away.
        std::vector<double> list;
        double sum = 0.0;
        for (int i = 0; i < c.kept; ++i) {
            list.push_back(i % 2 ? 1512.0 : 1500.0);
            sum += list.back();
        }
        list.insert(list.end(), size_t(c.unfound), -1.0);
        finder.chunkPositions = list;
        const double fraction = double(c.kept) / double(list.size());
        EXPECT_EQ(fraction > 0.1 && c.kept >= 11, c.found) << c.name;
        EXPECT_EQ(finder.verifyInterface(&blank.analysis, list), c.found) << c.name;
        EXPECT_EQ(blank.interfaces.bottomOfLms.valid(), c.found) << c.name;
        EXPECT_EQ(list.size(), size_t(c.kept)) << c.name;
        if (c.found) {
            EXPECT_DOUBLE_EQ(finder.position, sum / c.kept) << c.name;
        }
    }
}

TEST(BuffyStepRules, GransLmCleanSpanOfFourteenIsUnreadable)
{
    struct Case {
        double span;
        BoxOInterfaces::TubeType type;
        bool unreadable;
    };
    const Case cases[] = {{14.0, BoxOInterfaces::HUMAN_BLOOD, true},
                          {13.9, BoxOInterfaces::HUMAN_BLOOD, false},
                          {14.0, BoxOInterfaces::PORCINE, false}};
    for (const Case& c : cases) {
        BlankAnalysis blank;
        blank.interfaces.tubeType = c.type;
        GransLm finder(blank.analysis.image, blank.interfaces, blank.interfaces.bottomOfLms, 45.0, 0);
        // Alternating positions: too far apart to be continuous, none an outlier to remove.
        std::vector<double> list;
        for (int i = 0; i < 12; ++i)
            list.push_back(i % 2 ? 1500.0 + c.span : 1500.0);
        finder.chunkPositions = list;
        EXPECT_TRUE(finder.verifyInterface(&blank.analysis, list)) << c.span;
        EXPECT_EQ(list.size(), 12u) << c.span;
        EXPECT_EQ(finder.unreadablePending, c.unreadable) << c.span;
        EXPECT_DOUBLE_EQ(finder.position, 1500.0 + c.span / 2) << c.span;
    }
}

// Cleaned lymph-mono/platelet positions spanning 20 columns or more raise error 42 (not terminal:
// the mean is still written).
TEST(BuffyStepRules, LmPltCleanSpanOfTwentyIsUnreadable)
{
    for (const double span : {20.0, 19.9}) {
        BlankAnalysis blank;
        LmPlt finder(blank.analysis.image, blank.interfaces);
        std::vector<double> list;
        for (int i = 0; i < 12; ++i)
            list.push_back(i % 2 ? 1400.0 + span : 1400.0);
        finder.chunkPositions = list;
        EXPECT_TRUE(finder.verifyInterface(&blank.analysis, list)) << span;
        EXPECT_EQ(blank.hasError(OxelResultSet::I5_UNREADABLE), span >= 20.0) << span;
        EXPECT_DOUBLE_EQ(blank.interfaces.lmPlt.get(), 1400.0 + span / 2) << span;
    }
}
