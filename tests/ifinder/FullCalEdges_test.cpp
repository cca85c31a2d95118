// The label's top and bottom edge searches on vertical profiles.
#include "DebugCapture.h"
#include "FullCalFixture.h"

#include <initializer_list>
#include <utility>
#include <vector>

namespace {

using FullCalEdges = FullCalFixture;

constexpr double NEVER = 1e9;  // a critical value no sample exceeds

// A profile of `n` rows at `base` with the row ranges [first, last] set to `value`.
std::vector<double> profile(int n, double base, std::initializer_list<std::pair<std::pair<int, int>, double>> spans)
{
    std::vector<double> v(size_t(n), base);
    for (const auto& [span, value] : spans)
        for (int r = span.first; r <= span.second; ++r)
            v[size_t(r)] = value;
    return v;
}

short top(FullCal& cal, std::vector<double> scan, double critical, short incoming = 0)
{
    cal.alignTop(incoming, critical, scan);
    return incoming;
}

TEST_F(FullCalEdges, TopFollowsTheCoarseEdgeBackOffWindowAndSteepestRise)
{
    // Already above the critical value at row 0.
    EXPECT_EQ(top(cal, profile(60, 1000, {}), 500), 0);
    // A sharp edge at row 7 is kept (no back-off below row 10): the row before the rise.
    EXPECT_EQ(top(cal, profile(60, 0, {{{7, 59}, 1000}}), 500), 6);
    // A sharp edge at row 12 backs off to row 2, whose window holds no rise: not found.
    EXPECT_EQ(top(cal, profile(60, 0, {{{12, 59}, 1000}}), 500), 0);
    // The same sharp edge is found when a brighter strip further down sets the coarse edge.
    EXPECT_EQ(top(cal, profile(100, 0, {{{12, 59}, 1000}, {{60, 99}, 3000}}), 1950), 11);
    // A smooth edge from row 20 to 30 below such a strip is found at its steepest rise.
    std::vector<double> ramp = profile(100, 300, {{{60, 99}, 5000}});
    for (int r = 20; r < 60; ++r) {
        const double t = std::clamp((r - 20) / 10.0, 0.0, 1.0);
        ramp[size_t(r)] = 300 + 1700 * t * t * (3 - 2 * t);
    }
    EXPECT_EQ(top(cal, ramp, 3250), 25);
}

TEST_F(FullCalEdges, TopWindowNeedsARangeOf250)
{
    // No sample above the critical value: the incoming 40 backs off to 30, the window is 0..36.
    EXPECT_EQ(top(cal, profile(60, 0, {{{33, 59}, 249.9}}), NEVER, 40), 0);
    EXPECT_EQ(top(cal, profile(60, 0, {{{33, 59}, 250.0}}), NEVER, 40), 32);
}

TEST_F(FullCalEdges, TopTakesTheLargerRowAmongEqualStepsAndTheWindowStartWithoutAny)
{
    // Equal rises after rows 34 and 39; the crossing lands on 34, the search keeps 39.
    EXPECT_EQ(top(cal, profile(80, 0, {{{35, 39}, 300}, {{40, 79}, 600}}), NEVER, 45), 39);
    // A falling profile has no rise: the window start (70 - 30).
    std::vector<double> falling(100);
    for (int r = 0; r < 100; ++r)
        falling[size_t(r)] = 1000 - 10 * r;
    EXPECT_EQ(top(cal, falling, NEVER, 80), 40);
}

TEST_F(FullCalEdges, BottomOfASingleNarrowPeakIsThePeak)
{
    DebugCapture capture;
    std::vector<double> scan = profile(100, 0, {{{50, 52}, 1000}});
    short bottom = 0;
    cal.alignBottom(bottom, 650, scan);
    EXPECT_EQ(bottom, 50);
    const QStringList texts = consoleTexts(capture.messages());
    EXPECT_TRUE(texts.contains(QStringLiteral("Nothing to the left")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Nothing to the right")));
    EXPECT_EQ(texts.last(), QStringLiteral("DEAD!!!!!!!!!!!!"));
}

TEST_F(FullCalEdges, BottomOfAFlatWindowIsTheLastRowAndAnEmptyProfileThrows)
{
    std::vector<double> scan = profile(100, 900, {{{0, 59}, 1000}});
    short bottom = 0;
    cal.alignBottom(bottom, 650, scan);
    EXPECT_EQ(bottom, 99);
    std::vector<double> empty;
    EXPECT_THROW(cal.alignBottom(bottom, 650, empty), std::out_of_range);
}

// The falling crossing nearest the end is passed over once when it lies within 15 rows.
TEST_F(FullCalEdges, BottomLastEncounterPassesOverOneNearCrossing)
{
    // Plateau to row 40, then pulses whose last rows make crossings at 40 + i.
    const struct {
        std::initializer_list<std::pair<std::pair<int, int>, double>> pulses;
        int lastEncounter;
    } cases[] = {
        {{{{0, 40}, 1000}, {{58, 59}, 1000}}, 60},                    // at 1 and 20: 20
        {{{{0, 40}, 1000}, {{50, 51}, 1000}}, 41},                    // at 1 and 12: 12 passed over
        {{{{0, 40}, 1000}, {{43, 44}, 1000}, {{50, 51}, 1000}}, 45},  // at 1, 5, 12: 5
    };
    for (const auto& c : cases) {
        std::vector<double> scan = profile(100, 0, c.pulses);
        DebugCapture capture;
        short bottom = 30;
        cal.alignBottom(bottom, NEVER, scan);
        EXPECT_TRUE(consoleTexts(capture.messages()).contains(QStringLiteral("Last Encounter set: %1").arg(c.lastEncounter)))
            << c.lastEncounter;
    }
}

}  // namespace
