// The tube check's limits, each on a frame or profile built to sit exactly at it or one step past.
#include "SyntheticTubes.h"

#include "ifinder/Interface.h"
#include "ifinder/TubeCheck.h"
#include "ifinder/interfaces/FillLineEdges.h"
#include "ifinder/interfaces/FloatBottom.h"
#include "ifinder/interfaces/FloatTop.h"
#include "ifinder/interfaces/PltPlasma.h"
#include "ifinder/interfaces/RbcGrans.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace SyntheticTubes;

namespace {

constexpr int CENTRE_ROW = 100;
// A band at the frame's full scale keeps the frame from being stretched.
const Band FULL_SCALE{2500, {3900, 3900, 3900}};

Colour grey(double v)
{
    return {v, v, v};
}

// An unshaded tube over the whole frame: every row of the centre band holds the column colours.
TubeLayout evenLayout(std::vector<Band> bands)
{
    TubeLayout layout;
    layout.tubeTop = 0;
    layout.tubeBottom = 199;
    layout.shadeDrop = 0;
    layout.bands = std::move(bands);
    return layout;
}

// The longest run of columns 845..2353 with red+green at least 3000 and green above red, read
// from the analysis image as the float-descent rule reads it.
int longestPlasmaRun(FullAnalysis& a)
{
    const std::vector<double> rg = Interface::getRPG(845, 2353, a.image, CENTRE_ROW, 0);
    const std::vector<double> red = Interface::getColor(Img::RED, 845, 2353, a.image, CENTRE_ROW);
    const std::vector<double> green = Interface::getColor(Img::GREEN, 845, 2353, a.image, CENTRE_ROW);
    int run = 0, longest = 0;
    for (size_t i = 0; i < rg.size(); ++i) {
        run = rg[i] >= 3000 && green[i] > red[i] ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

// The layouts of one plasma border at each column from..to.
template <typename Make>
std::vector<TubeLayout> borderSteps(int from, int to, Make make)
{
    std::vector<TubeLayout> layouts;
    for (int column = from; column <= to; ++column)
        layouts.push_back(make(column));
    return layouts;
}

TEST(TubeCheckLimits, FloatDescendedUpTo800PlasmaColumnsNotAt801)
{
    // Plasma of red+green 3100 between blood: inside the tested columns, from before their first
    // column, and past their last one. Each family moves one plasma border across the limit.
    const Colour blood{1800, 700, 400};
    const Colour plasma{1500, 1600, 600};
    const Band fullScale{0, grey(3900)};
    const struct {
        const char* name;
        std::vector<TubeLayout> layouts;
    } families[] = {
        {"inside", borderSteps(1801, 1804, [&](int end) {
             return evenLayout({fullScale, {100, blood}, {1000, plasma}, {end, blood}});
         })},
        {"from before column 845", borderSteps(1643, 1647, [&](int end) {
             return evenLayout({fullScale, {100, plasma}, {end, blood}});
         })},
        {"past column 2353", borderSteps(1551, 1555, [&](int start) {
             return evenLayout({fullScale, {100, blood}, {start, plasma}});
         })},
    };
    for (const auto& family : families) {
        SCOPED_TRACE(family.name);
        std::set<int> runs;
        for (const TubeLayout& layout : family.layouts) {
            TubeAnalysis tube(layout);
            FullAnalysis& a = *tube.analysis;
            a.interfaces.centerRow.set(CENTRE_ROW);
            const int run = longestPlasmaRun(a);
            SCOPED_TRACE(run);
            runs.insert(run);
            EXPECT_EQ(a.tubeCheck->descencedFloat(), run <= 800);
        }
        EXPECT_TRUE(runs.count(800) && runs.count(801));
    }
}

// Grey columns falling linearly from `from` to `to` over the columns first..last, flat around.
TubeLayout greyFall(int first, int last, double from, double to, double brightest = 3900)
{
    return evenLayout({{0, grey(from)}, {first, grey(to), last - first}, {2500, grey(brightest)}});
}

TEST(TubeCheckLimits, AFlatStretchMustEndInADropOfAtLeast50)
{
    // The confirmation looks at the 101 columns up to 1060. The frame's brightest band sets its
    // stretch, which brings the steepest drop of a short fall just to either side of 50.
    const struct {
        const char* name;
        TubeLayout layout;
        double slopeFrom, slopeTo;
        double rangeFrom, rangeTo;
        bool confirmed;
    } cases[] = {
        {"a drop of 50.06 on a flat stretch", greyFall(1000, 1003, 1500, 1408, 3828), -50.1, -50, 0, 2000, true},
        {"a drop of 49.94 on a flat stretch", greyFall(1000, 1003, 1500, 1408, 3837), -50, -49.9, 0, 2000, false},
        {"a gentle fall over a range of 2005 is no flat stretch", greyFall(1000, 1049, 1900, 900), -50, -40, 2000,
         2010, true},
        {"a gentle fall over a range of 1997 is a flat stretch", greyFall(1000, 1049, 1900, 904), -50, -40, 1990,
         2000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TubeAnalysis tube(c.layout);
        FullAnalysis& a = *tube.analysis;
        a.interfaces.centerRow.set(CENTRE_ROW);
        std::vector<double> local = Interface::getRPG(960, 1060, a.image, CENTRE_ROW, 0);
        const auto [low, high] = std::minmax_element(local.begin(), local.end());
        const double slope = TubeCheck::getMaxNegSlope(local);
        ASSERT_GT(slope, c.slopeFrom);
        ASSERT_LT(slope, c.slopeTo);
        ASSERT_GT(*high - *low, c.rangeFrom);
        ASSERT_LT(*high - *low, c.rangeTo);
        a.tubeCheck->state = TubeCheck::VERIFY_SPUN_TUBE_PROFILE;
        EXPECT_EQ(a.tubeCheck->doubleCheckFloatTop(1060), c.confirmed);
        EXPECT_EQ(a.tubeCheck->state,
                  c.confirmed ? int(TubeCheck::VERIFY_SPUN_TUBE_PROFILE) : int(TubeCheck::IS_THERE_A_TUBE));
    }
}

TEST(TubeCheckLimits, FillLineStepSearchesAtHalfAgainTheProfileLevel)
{
    // Rises below column 800 through 1.6, 1.52 and 1.45 times the level, each from below it:
    // only the two first pass 1.5 times the level, and 1.35 times it would catch the third.
    constexpr double LEVEL = 1000;
    std::vector<double> profile(1000, 0.0);
    auto fill = [&profile](int from, int to, double v) { std::fill(profile.begin() + from, profile.begin() + to, v); };
    fill(100, 300, 1.6 * LEVEL);
    fill(300, 350, 1.4 * LEVEL);
    fill(350, 600, 1.52 * LEVEL);
    fill(600, 650, 1.3 * LEVEL);
    fill(650, 1000, 1.45 * LEVEL);
    TubeAnalysis tube(evenLayout({{0, grey(1000)}}));
    FullAnalysis& a = *tube.analysis;
    a.rpgProfile = profile;
    TubeCheck& check = *a.tubeCheck;
    check.profileLevel = LEVEL;
    check.fillSearchStart = 800;
    check.state = TubeCheck::FILL_LINE_LOCALE;
    EXPECT_EQ(check.theFSM(), TubeCheck::TUBE_PRESENT_SPUN);
    auto window = [](const Interface& f) { return std::make_pair(int(f.windowStart), int(f.windowEnd)); };
    EXPECT_EQ(window(*a.bottomRisingFillLine), std::make_pair(330, 370));
    EXPECT_EQ(window(*a.bottomFallingFillLine), std::make_pair(290, 330));
    EXPECT_EQ(window(*a.topRisingFillLine), std::make_pair(80, 120));
    EXPECT_EQ(window(*a.topFallingFillLine), std::make_pair(40, 80));
}

// A spun tube whose buffy region is one bright band from the platelets on, ending in a dark tail
// from column `tail`; the closure is far redder than any layer, so the buffy range test passes.
TubeLayout buffyLayout(int tail, Colour bright, Colour dark, int brightFrom = SpunTube().platelets)
{
    const SpunTube spun;
    TubeLayout layout = spun.layout();
    layout.shadeDrop = 0;
    layout.bands.resize(7);  // air, plasma, the fill lines and the float
    layout.bands.push_back({brightFrom, bright});
    layout.bands.push_back({tail, dark});
    layout.bands.push_back({spun.closure, {3900, 1200, 600}});
    return layout;
}

struct BuffyRun {
    int state;
    int length;
    bool gorFailed;
};

// Runs the verification; the buffy region starts where the 20-column non-plasma run ends and
// ends where the 100-column dark run ends, both read back from the windows centred on the runs.
BuffyRun verifyBuffy(const TubeLayout& layout)
{
    TubeAnalysis tube(layout);
    FullAnalysis& a = *tube.analysis;
    a.interfaces.centerRow.set(CENTRE_ROW);
    a.tubeCheck->verifySpunTubeProfile();
    const int start = a.pltPlasma->windowStart + 20 + 19;
    const int end = a.rbcGrans->windowStart + 20 + 99;
    EXPECT_FALSE(tube.debug.messages().filter(QStringLiteral("Buff End:  %1").arg(end)).isEmpty());
    return {a.tubeCheck->state, end - start, !tube.debug.messages().filter(QStringLiteral("Failed GOR Test")).isEmpty()};
}

const Colour RED_BUFFY{2400, 1600, 1000};
const Colour RED_TAIL{1200, 300, 150};

TEST(TubeCheckLimits, BuffyRegionOfUpTo845ColumnsIsAcceptedNot846)
{
    std::set<int> lengths;
    // The demosaic moves each run's end in steps of two columns; starting the bright band one
    // column later gives the lengths between.
    for (int brightFrom : {1280, 1281}) {
        for (int tail = 2044; tail <= 2046; ++tail) {
            const BuffyRun run = verifyBuffy(buffyLayout(tail, RED_BUFFY, RED_TAIL, brightFrom));
            SCOPED_TRACE(run.length);
            lengths.insert(run.length);
            EXPECT_FALSE(run.gorFailed);
            EXPECT_EQ(run.state,
                      run.length <= 845 ? int(TubeCheck::FILL_LINE_LOCALE) : int(TubeCheck::IS_THERE_A_TUBE));
        }
    }
    EXPECT_TRUE(lengths.count(845) && lengths.count(846));
}

TEST(TubeCheckLimits, BuffyWithoutARedDominantColumnGoesToTheReferenceTubeTestBeforeTheLengthLimit)
{
    const struct {
        const char* name;
        TubeLayout layout;
        bool tooLong;
        int state;
    } cases[] = {
        {"green dominant", buffyLayout(2001, {1600, 2400, 1000}, {300, 1200, 150}), false, TubeCheck::IS_IT_LUMOGEN},
        {"green dominant and too long", buffyLayout(2061, {1600, 2400, 1000}, {300, 1200, 150}), true,
         TubeCheck::IS_IT_LUMOGEN},
        // Grey columns: green equals red at every centre-row pixel of the region.
        {"green equal to red", buffyLayout(2001, grey(2000), grey(750)), false, TubeCheck::IS_IT_LUMOGEN},
        {"red dominant and too long", buffyLayout(2061, RED_BUFFY, RED_TAIL), true, TubeCheck::IS_THERE_A_TUBE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const BuffyRun run = verifyBuffy(c.layout);
        EXPECT_EQ(run.length > 845, c.tooLong);
        EXPECT_EQ(run.gorFailed, c.state == TubeCheck::IS_IT_LUMOGEN);
        EXPECT_EQ(run.state, c.state);
    }
}

// The first run of `length` columns from `from` on whose values pass `qualifies`: its first column.
template <typename Qualifies>
int firstRun(const std::vector<double>& profile, int from, int length, Qualifies qualifies)
{
    int run = 0;
    for (int c = from; c < int(profile.size()); ++c) {
        run = qualifies(profile[size_t(c)]) ? run + 1 : 0;
        if (run == length)
            return c - length + 1;
    }
    return -1;
}

TEST(TubeCheckLimits, SpunTubeWindowsFollowTheFloatTopAndNonPlasmaRuns)
{
    // The float top is the first 60 columns from 700 below the level, the non-plasma run the
    // first 20 after it above 0.85 of the level; the windows and the fill search start follow.
    TubeAnalysis tube(SpunTube().layout());
    FullAnalysis& a = *tube.analysis;
    a.interfaces.centerRow.set(CENTRE_ROW);
    TubeCheck& check = *a.tubeCheck;
    check.verifySpunTubeProfile();
    ASSERT_EQ(check.state, TubeCheck::FILL_LINE_LOCALE);
    const double level = check.profileLevel / 0.85;
    const int floatTop = firstRun(a.rpgProfile, 700, 60, [level](double v) { return v < level; });
    ASSERT_GE(floatTop, 900);
    const int floatTopEnd = floatTop + 59;
    EXPECT_EQ(a.floatTop->windowStart, floatTop - 100);
    EXPECT_EQ(a.floatTop->windowEnd, floatTop + 20);
    EXPECT_EQ(check.fillSearchStart, floatTopEnd - 100);
    EXPECT_EQ(a.floatBottom->windowStart, floatTopEnd + 735);
    EXPECT_EQ(a.floatBottom->windowEnd, floatTopEnd + 835);
    const double scaled = check.profileLevel;
    const int platelets = firstRun(a.rpgProfile, floatTopEnd, 20, [scaled](double v) { return v > scaled; });
    EXPECT_EQ(a.pltPlasma->windowStart, platelets - 20);
    EXPECT_EQ(a.pltPlasma->windowEnd, platelets + 20);
}

TEST(TubeCheckLimits, TwentyBrightColumnsAfterTheBuffyRegionAreNoSpunTube)
{
    // A band of stepped widths in the dark tail, well before the last 300 columns, just above the
    // level, so the columns blended with the tail at its borders stay below it.
    std::set<int> runs;
    for (int end = 2219; end <= 2221; ++end) {
        TubeLayout layout = buffyLayout(2045, RED_BUFFY, RED_TAIL);
        layout.bands.insert(layout.bands.end() - 1, {{2200, {1300, 700, 300}}, {end, RED_TAIL}});
        TubeAnalysis tube(layout);
        FullAnalysis& a = *tube.analysis;
        a.interfaces.centerRow.set(CENTRE_ROW);
        TubeCheck& check = *a.tubeCheck;
        check.verifySpunTubeProfile();
        const double level = check.profileLevel;
        const int buffyEnd = a.rbcGrans->windowStart + 20 + 99;
        const std::vector<double> after(a.rpgProfile.begin() + buffyEnd, a.rpgProfile.end() - 300);
        int run = 0, longest = 0;
        for (double v : after) {
            run = v > level ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        SCOPED_TRACE(longest);
        runs.insert(longest);
        EXPECT_EQ(check.state, longest >= 20 ? int(TubeCheck::IS_THERE_A_TUBE) : int(TubeCheck::FILL_LINE_LOCALE));
    }
    EXPECT_TRUE(runs.count(19) && runs.count(20));
}

TEST(TubeCheckLimits, ReferenceMaximumIncludesColumn829)
{
    // A grey tube brightening from column 829 on: the reference window's brightest column is its
    // last, and the level 0.4 of the way up from the minimum fails the contrast test.
    TubeAnalysis tube(evenLayout({{0, grey(1000)}, {829, grey(1300), 30}, FULL_SCALE}));
    FullAnalysis& a = *tube.analysis;
    a.interfaces.centerRow.set(CENTRE_ROW);
    a.tubeCheck->verifySpunTubeProfile();
    const std::vector<double>& profile = a.rpgProfile;
    const double below = *std::max_element(profile.begin() + 700, profile.begin() + 829);
    ASSERT_GT(profile[829], below);
    const double minimum = *std::min_element(profile.begin(), profile.end());
    EXPECT_DOUBLE_EQ(a.tubeCheck->profileLevel, minimum + 0.4 * (profile[829] - minimum));
    EXPECT_EQ(a.tubeCheck->state, TubeCheck::IS_IT_LUMOGEN);
}

// A grey frame whose rows step from `base` by `step` over the `rampRows` rows from `first` on
// each border, flat in between. Above a stretch of 2.5 the frame keeps its values.
struct RowRampFrame {
    RowRampFrame(double base, double step, int first, int rampRows) : frame(1300, 200, 0, 0, environment)
    {
        for (int r = 0; r < 200; ++r) {
            const int fromBorder = std::min(r, 199 - r);
            const int steps = std::clamp(fromBorder - first + 1, 0, rampRows);
            for (int c = 0; c < 1300; ++c)
                frame.append((unsigned short)(base + steps * step));
        }
        frame.setBayer(RawImage::gr);
        analysis = std::make_unique<FullAnalysis>(&frame, interfaces, results, environment);
    }

    ImageEnvironment environment{44.75};
    BoxOInterfaces interfaces;
    OxelResultSet results{QStringLiteral("sample")};
    RawImage frame;
    std::unique_ptr<FullAnalysis> analysis;
};

TEST(TubeCheckLimits, AnEdgeRowIsAbove400AndMoreThan100AboveTheRowBefore)
{
    // Rows of a linear ramp keep their values in the image; the row before the ramp is lifted
    // by an eighth of a step. Rows 10, 11, 12 from each border hold base + 1, 2, 3 steps.
    const struct {
        const char* name;
        double base, step;
        int first, rampRows;
        int top;  // -1: no edge
    } cases[] = {
        {"steps of 100", 300, 100, 10, 5, -1},
        {"steps of 101: row 11 at 502", 300, 101, 10, 5, 11},
        {"row 11 exactly at 400 after a step of 105", 190, 105, 10, 5, 12},
        // Row 1 blends with row 0 and still rises by far more than 100.
        {"a tube from row 1", 100, 900, 1, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RowRampFrame ramp(c.base, c.step, c.first, c.rampRows);
        FullAnalysis& a = *ramp.analysis;
        TubeCheck& check = *a.tubeCheck;
        check.findTubeTop();
        EXPECT_EQ(a.interfaces.tubeTop.get(), c.top);
        EXPECT_EQ(check.state, c.top < 0 ? int(TubeCheck::IS_IT_CALROD) : int(TubeCheck::TUBE_BOTTOM));
        check.findTubeBottom();
        const int bottom = c.top < 0 ? -1 : 199 - c.top;
        EXPECT_EQ(a.interfaces.tubeBottom.get(), bottom);
        if (c.top >= 0) {
            EXPECT_EQ(a.interfaces.centerRow.get(), int((bottom - c.top) * 0.5 + c.top));
        }
        EXPECT_EQ(check.state, TubeCheck::VERIFY_SPUN_TUBE_PROFILE);
    }
}

}  // namespace
