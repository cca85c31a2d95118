// The tube check's walks along a brightness profile, on small hand-made profiles.
#include "SyntheticTubes.h"

#include "ifinder/Interface.h"
#include "ifinder/TubeCheck.h"
#include "ifinder/interfaces/FillLineEdges.h"
#include "ifinder/interfaces/FloatBottom.h"
#include "ifinder/interfaces/FloatTop.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace SyntheticTubes;

namespace {

// The walks compare each profile column against LEVEL: BRIGHT lies above it, DARK below, and a
// column equal to LEVEL counts as neither.
constexpr double LEVEL = 10.0;
constexpr double BRIGHT = 20.0;
constexpr double DARK = 0.0;

// A profile of `size` columns of `fill`, with `value` over the columns [from, to).
struct Profile {
    explicit Profile(int size, double fill = DARK) : values(size_t(size), fill) {}
    // Returns *this so calls chain; a later set overwrites an earlier one, as in set(30, 40,
    // BRIGHT).set(40, 41, LEVEL). Indexing is unchecked, so from and to must lie within 0..size.
    Profile& set(int from, int to, double value)
    {
        for (int c = from; c < to; ++c)
            values[size_t(c)] = value;
        return *this;
    }
    std::vector<double> values;
};

// One band from column 0 gives a single colour across the width, and the tube rows 0 to 7 cover
// all eight rows.
TubeLayout flatLayout(int width, Colour colour)
{
    TubeLayout layout;
    layout.width = width;
    layout.height = 8;
    layout.tubeTop = 0;
    layout.tubeBottom = 7;
    layout.shadeDrop = 0;
    layout.bands = {{0, colour}};
    return layout;
}

// Columns of 10 alternately bright and dark: every stretch of 101 columns has a range far above
// what the float-top confirmation asks.
TubeLayout stripedLayout()
{
    TubeLayout layout = flatLayout(2592, {});
    // The single band from flatLayout is dropped and replaced by one band per 10 columns: 0 to 9
    // dark, 10 to 19 bright, and so on, with the last band starting at 2590.
    layout.bands.clear();
    for (int c = 0; c < 2592; c += 10)
        layout.bands.push_back({c, (c / 10) % 2 ? Colour{2000, 1900, 500} : Colour{400, 300, 100}});
    return layout;
}

class Walks : public ::testing::Test {
protected:
    // By default the frame is 800 columns of one flat colour; the tests write rpgProfile directly,
    // so the image matters only where a check reads it, as the float-top confirmation does.
    explicit Walks(const TubeLayout& layout = flatLayout(800, {1000, 1000, 1000})) : tube(layout) {}
    FullAnalysis& analysis() { return *tube.analysis; }
    TubeCheck& check() { return *tube.analysis->tubeCheck; }
    // Pairs are compared as shorts; (-1, -1) is what the tests expect from a finder whose walk
    // failed.
    static std::pair<short, short> window(const Interface& finder) { return {finder.windowStart, finder.windowEnd}; }

    TubeAnalysis tube;
};

struct WalkCase {
    const char* name;
    Profile profile;
    int start;
    bool result;
    int endColumn;
    // Successful walks expect the window [windowStart, windowStart + 40).
    int windowStart;  // run start - 20 (the window's first column)
};

// N = 800: the walks fail on column 499.
TEST_F(Walks, ProfileLowFindsTwentyBrightColumnsBeforeTheFailureColumn)
{
    // Traces with N = 800: a run of 20 bright columns from 30 ends at 49, and its window starts at
    // 30 - 20 = 10. A run from 480 would end on 499, which fails with the column left there. A
    // start of 520 walks to 800 and gets the window 500 = 520 - 20.
    const WalkCase cases[] = {
        {"run found", Profile(800).set(30, 50, BRIGHT), 20, true, 49, 10},
        {"run ending at N - 302", Profile(800).set(479, 499, BRIGHT), 20, true, 498, 459},
        {"run ending at N - 301 fails", Profile(800).set(480, 500, BRIGHT), 20, false, 499, -1},
        {"a column equal to the level restarts the run",
         Profile(800).set(30, 40, BRIGHT).set(40, 41, LEVEL).set(41, 61, BRIGHT), 20, true, 60, 21},
        {"a start past the failure column never fails", Profile(800), 520, true, 800, 500},
        {"a start at or beyond N succeeds at once", Profile(800), 800, true, 800, 780},
    };
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.name);
        analysis().rpgProfile = c.profile.values;
        Interface finder(analysis().image, analysis().interfaces, false);
        // Reset on every case because a failing walk moves the state to IS_IT_LUMOGEN, and a
        // successful one leaves it untouched.
        check().state = TubeCheck::VERIFY_SPUN_TUBE_PROFILE;
        int column = c.start;
        EXPECT_EQ(check().profileLow(&finder, column, 20, LEVEL), c.result);
        EXPECT_EQ(column, c.endColumn);
        EXPECT_EQ(check().state, c.result ? int(TubeCheck::VERIFY_SPUN_TUBE_PROFILE) : int(TubeCheck::IS_IT_LUMOGEN));
        if (c.result)
            EXPECT_EQ(window(finder), std::make_pair(short(c.windowStart), short(c.windowStart + 40)));
        else
            EXPECT_EQ(window(finder), std::make_pair(short(-1), short(-1)));
    }
}

TEST_F(Walks, ProfileHighForgivesBrightColumnsInsideTheFloatBottomWindowAndStopsAtItsEnd)
{
    // profileHigh counts runs of dark columns; bright columns inside the float-bottom window are
    // skipped without counting, and a bright column before the window restarts the run. In the
    // third case the bright column at 120, the window's end, stops the walk with success after
    // only 20 dark columns, and the window starts at 100 - 20 = 80.
    const WalkCase cases[] = {
        // 60 dark, 30 bright inside the float bottom window 90..120, 40 dark: a run of 100.
        {"forgiven columns", Profile(800, BRIGHT).set(30, 90, DARK).set(120, 160, DARK), 30, true, 159, 10},
        // A bright column before the window starts the run again.
        {"restart before the window", Profile(800, BRIGHT).set(20, 70, DARK).set(71, 171, DARK), 20, true, 170, 51},
        // The first bright column at the window's end stops the walk with the run start so far.
        {"stop at the window end", Profile(800, BRIGHT).set(100, 120, DARK), 100, true, 120, 80},
        {"stop at the first column", Profile(800, BRIGHT), 125, true, 125, 105},
    };
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.name);
        analysis().rpgProfile = c.profile.values;
        // The walk reads the float-bottom finder's window, so it is set here before each call.
        analysis().floatBottom->windowStart = 90;
        analysis().floatBottom->windowEnd = 120;
        Interface finder(analysis().image, analysis().interfaces, false);
        check().state = TubeCheck::VERIFY_SPUN_TUBE_PROFILE;
        int column = c.start;
        EXPECT_EQ(check().profileHigh(&finder, column, 100, LEVEL), c.result);
        EXPECT_EQ(column, c.endColumn);
        if (c.result)
            EXPECT_EQ(window(finder), std::make_pair(short(c.windowStart), short(c.windowStart + 40)));
        else
            EXPECT_EQ(check().state, TubeCheck::IS_IT_LUMOGEN);
    }
    // Runs of 99 dark columns cut short before a window that starts beyond the failure column.
    Profile shortRuns(800);
    // Bright columns at 199, 299 and so on cut every dark run to 99 columns, one short of 100, so
    // no run completes before column 499. That is where the walk fails, because the window at 600
    // lies beyond it.
    for (int c = 199; c < 800; c += 100)
        shortRuns.set(c, c + 1, BRIGHT);
    analysis().rpgProfile = shortRuns.values;
    analysis().floatBottom->windowStart = 600;
    analysis().floatBottom->windowEnd = 700;
    Interface finder(analysis().image, analysis().interfaces, false);
    int column = 100;
    EXPECT_FALSE(check().profileHigh(&finder, column, 100, LEVEL));
    EXPECT_EQ(column, 499);
    EXPECT_EQ(check().state, TubeCheck::IS_IT_LUMOGEN);
}

TEST_F(Walks, FinalProfileFailsOnTwentyBrightColumnsBeforeTheLastThreeHundred)
{
    // finalProfile fails only on 20 bright columns ending before N - 300 = 500. With the run 300
    // to 319 it stops at 319. Nineteen columns, or a run cut by 500 (481 to 499), let the walk
    // reach 500. A start at 500 succeeds at once, even on an all-bright profile.
    const struct {
        const char* name;
        Profile profile;
        int start;
        bool result;
        int endColumn;
    } cases[] = {
        {"twenty bright", Profile(800).set(300, 320, BRIGHT), 250, false, 319},
        {"nineteen bright", Profile(800).set(300, 319, BRIGHT), 250, true, 500},
        {"a run reaching past column 499", Profile(800).set(481, 501, BRIGHT), 250, true, 500},
        {"equal columns are not bright", Profile(800, LEVEL), 250, true, 500},
        {"start at N - 300", Profile(800, BRIGHT), 500, true, 500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        analysis().rpgProfile = c.profile.values;
        check().state = TubeCheck::VERIFY_SPUN_TUBE_PROFILE;
        int column = c.start;
        EXPECT_EQ(check().finalProfile(column, 20, LEVEL), c.result);
        EXPECT_EQ(column, c.endColumn);
        // A failure here moves the state to IS_THERE_A_TUBE, not to IS_IT_LUMOGEN as the other
        // walks do.
        EXPECT_EQ(check().state, c.result ? int(TubeCheck::VERIFY_SPUN_TUBE_PROFILE) : int(TubeCheck::IS_THERE_A_TUBE));
    }
}

// Negative start columns throw std::out_of_range instead of reading before the profile.
TEST_F(Walks, ReadsOffTheProfileThrowOutOfRange)
{
    analysis().rpgProfile = Profile(800).values;
    Interface finder(analysis().image, analysis().interfaces, false);
    int negative = -1;
    EXPECT_THROW(check().profileLow(&finder, negative, 20, LEVEL), std::out_of_range);
    int start = -5;
    EXPECT_THROW(check().finalProfile(start, 20, LEVEL), std::out_of_range);
}

TEST_F(Walks, FillLineWindowsGoAroundTheTwoRisesBelowTheStart)
{
    // The finders' construction windows stay where nothing is placed; a bound of 0 or less keeps
    // the bound already set, and crossed bounds are swapped.
    const std::pair<short, short> TOP{550, 750};
    // Worked case "two rises": walking down from 400, the first rise at 151 gives a rising window
    // of 151 ± 20 and a falling window of 151 - 60 to 151 - 20. The second rise at 60 gives 40 to
    // 80, and its falling start 0 is ignored, so 550 is kept and the crossed pair is swapped to
    // (40, 550). A first rise at 150 or 50 returns 0 and leaves the top finders alone.
    const std::pair<short, short> BOTTOM{750, 950};
    const struct {
        const char* name;
        Profile profile;
        int start;
        int result;
        std::pair<short, short> bottomRising, bottomFalling, topRising, topFalling;
    } cases[] = {
        {"two rises", Profile(800, BRIGHT).set(100, 151, DARK).set(40, 60, DARK), 400, 1,
         {131, 171}, {91, 131}, {40, 80}, {40, 550}},
        {"first rise at 150 stops", Profile(800, BRIGHT).set(100, 150, DARK).set(40, 60, DARK), 400, 0,
         {130, 170}, {90, 130}, TOP, TOP},
        {"first rise at 50: the bound -10 is ignored", Profile(800, BRIGHT).set(10, 50, DARK), 400, 0,
         {30, 70}, {30, 750}, TOP, TOP},
        {"a value equal to the level is no rise", Profile(800, BRIGHT).set(100, 150, DARK).set(150, 151, LEVEL), 400,
         1, BOTTOM, BOTTOM, TOP, TOP},
        {"start at 0 changes nothing", Profile(800, BRIGHT).set(100, 151, DARK), 0, 1,
         BOTTOM, BOTTOM, TOP, TOP},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh analysis for each case, because the call moves the finders' windows and the next
        // case must start from TOP and BOTTOM.
        TubeAnalysis fresh(flatLayout(800, {1000, 1000, 1000}));
        FullAnalysis& a = *fresh.analysis;
        a.rpgProfile = c.profile.values;
        EXPECT_EQ(a.tubeCheck->setSpunFillLocales(c.start, LEVEL), c.result);
        EXPECT_EQ(window(*a.bottomRisingFillLine), c.bottomRising);
        EXPECT_EQ(window(*a.bottomFallingFillLine), c.bottomFalling);
        EXPECT_EQ(window(*a.topRisingFillLine), c.topRising);
        EXPECT_EQ(window(*a.topFallingFillLine), c.topFalling);
    }
    analysis().rpgProfile = Profile(800, BRIGHT).values;
    // Starting at column 800 reads one past the 800-column profile and throws.
    EXPECT_THROW(check().setSpunFillLocales(800, LEVEL), std::out_of_range);
}

// Differences of successive values: 10, 5, 7, -45, -40 step by -5, 2, -52 and 5, giving -52; the
// rising steps 3, 2 and 4 give 2; a single value has no step and yields 999.
TEST(TubeCheckSlope, MaxNegSlopeIsTheSteepestFallOrTheSmallestRise)
{
    std::vector<double> falling{10, 5, 7, -45, -40};
    std::vector<double> rising{1, 4, 6, 10};
    std::vector<double> single{3};
    EXPECT_DOUBLE_EQ(TubeCheck::getMaxNegSlope(falling), -52.0);
    EXPECT_DOUBLE_EQ(TubeCheck::getMaxNegSlope(rising), 2.0);
    EXPECT_DOUBLE_EQ(TubeCheck::getMaxNegSlope(single), 999.0);
}

// The float-top search on a 2592-column profile; the image's stripes let the confirmation pass.
class FloatTopSearch : public Walks {
protected:
    // Centre row 4 lies inside the eight striped rows, so the confirmation reads the stripes and
    // finds a wide range.
    FloatTopSearch() : Walks(stripedLayout()) { analysis().interfaces.centerRow.set(4); }
};

TEST_F(FloatTopSearch, FindsTheFirstDarkRunAndPlacesTheFloatTopWindow)
{
    // With a run of 60 the window is (run start - 100, run start + 20), its lower bound raised to
    // 800, with crossed bounds swapped. A start of 700 gives (800, 720), swapped to (720, 800); a
    // start of 899 gives (800, 919). A run still dark at 1993, past 2592 - 600 = 1992, is taken as
    // the reference tube and sets LUMOGEN.
    const struct {
        const char* name;
        Profile profile;
        int start;
        bool result;
        int endColumn;
        std::pair<short, short> window;
        int state;
    } cases[] = {
        {"run completed at 1992", Profile(2592, 800).set(1933, 1993, DARK), 700, true, 1992, {1833, 1953}, 3},
        {"run reaching 1993 is taken for the reference tube", Profile(2592, 800).set(1934, 1994, DARK), 700, false,
         1993, {-1, -1}, TubeCheck::IS_IT_LUMOGEN},
        {"run at the start column: window put in order", Profile(2592, 800).set(700, 760, DARK), 700, true, 759,
         {720, 800}, 3},
        {"run start 900", Profile(2592, 800).set(900, 960, DARK), 700, true, 959, {800, 920}, 3},
        {"run start 899", Profile(2592, 800).set(899, 959, DARK), 700, true, 958, {800, 919}, 3},
        {"a range of 799.99 is too flat", Profile(2592, 799.99).set(900, 960, DARK), 700, false, 700, {-1, -1},
         TubeCheck::IS_THERE_A_TUBE},
        {"start beyond the profile confirms start - 60", Profile(2592, 800).set(100, 101, DARK), 2600, true, 2600, {2500, 2620}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        analysis().rpgProfile = c.profile.values;
        // Reset because the reference-tube case sets tubeType to LUMOGEN.
        analysis().interfaces.tubeType = BoxOInterfaces::UNCLASSIFIED;
        Interface finder(analysis().image, analysis().interfaces, false);
        // Set to 3 so that each expected state shows whether the search changed it.
        check().state = 3;
        int column = c.start;
        EXPECT_EQ(check().findFloatTop(&finder, column, 60, LEVEL), c.result);
        EXPECT_EQ(column, c.endColumn);
        EXPECT_EQ(window(finder), c.window);
        EXPECT_EQ(check().state, c.state);
        EXPECT_EQ(analysis().interfaces.tubeType,
                  c.state == TubeCheck::IS_IT_LUMOGEN ? BoxOInterfaces::LUMOGEN : BoxOInterfaces::UNCLASSIFIED);
    }
}

// The same kind of dark run as in the search above, but on a flat image: the confirmation finds no
// range, fails the slope check once, and sets IS_THERE_A_TUBE.
TEST_F(Walks, FloatTopCandidateOnAFlatStretchIsRejected)
{
    TubeAnalysis flat(flatLayout(2592, {1000, 1000, 1000}));
    flat.analysis->interfaces.centerRow.set(4);
    flat.analysis->rpgProfile = Profile(2592, 800).set(1000, 1060, DARK).values;
    TubeCheck& tc = *flat.analysis->tubeCheck;
    tc.state = 3;
    int column = 700;
    EXPECT_FALSE(tc.findFloatTop(flat.analysis->floatTop.get(), column, 60, LEVEL));
    EXPECT_EQ(tc.state, TubeCheck::IS_THERE_A_TUBE);
    EXPECT_TRUE(flat.debug.messages().filter(QStringLiteral("FAILED SLOPE CHECK - This is not a float top")).size() == 1);
}

}  // namespace
