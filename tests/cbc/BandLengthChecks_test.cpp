// Tests of the plausibility checks before the count: boundaries, fill, float, L1, I7, band gaps.
#include "cbc/Cbc.h"
#include "CbcTestSupport.h"
#include "TubeLayout.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {
// Collects the id of each error that getErrors answers, in the order it answers them. The tests
// compare whole lists, so an extra, missing or reordered id fails a case.
QList<int> activeIds(const OxelResultSet& set)
{
    QList<int> ids;
    for (const OxelError* e : set.getErrors())
        ids.append(e->id());
    return ids;
}

// Runs the checks on a layout in a set without terminal errors; answers the errors set.
QList<int> checkLayout(const TubeLayout& layout, bool* stopped = nullptr)
{
    // With a set made from false, errorCheck goes on past a missing closure instead of stopping.
    // So every check runs, and each test sees all the ids the layout sets (compare
    // MissingClosureGoesOnUnlessTerminal).
    auto set = makeResultSet(false);
    const BoxOInterfaces in = layout.build();
    CBC cbc(TubeLayout::PPM);
    // The checks read the lengths that calc_lengths derives from the interfaces. Calling
    // errorCheck first would leave them unset.
    cbc.calc_lengths(in);
    // A true result means the checks stopped early, as they do for a missing closure when the set
    // is made from true.
    const bool result = cbc.errorCheck(*set, in);
    if (stopped)
        *stopped = result;
    return activeIds(*set);
}

// Runs the checks on the complete human tube with one measured length replaced.
QList<int> checkWith(double CBC::*length, double value)
{
    auto set = makeResultSet(false);
    const BoxOInterfaces in = TubeLayout().build();
    CBC cbc(TubeLayout::PPM);
    cbc.calc_lengths(in);
    // The replacement must come after calc_lengths, which would otherwise overwrite it with the
    // human tube's value.
    cbc.*length = value;
    cbc.errorCheck(*set, in);
    return activeIds(*set);
}
}  // namespace

TEST(BandLengthChecks, CompleteHumanTubePasses)
{
    bool stopped = true;
    StderrCapture capture;
    EXPECT_TRUE(checkLayout(TubeLayout(), &stopped).isEmpty());
    EXPECT_FALSE(stopped);
    EXPECT_EQ(textsOf(consoleLines(capture), QStringLiteral("errorCheck")), QStringList({"Fill Length: 50"}));
}

// Each limit is given by a pair of values, one just inside and one just outside. For example, a
// fill of 53.96475 passes but 53.97 sets 2, and 45.86459 passes but 45.8 sets 1. So a limit value
// itself never raises the error.
TEST(BandLengthChecks, LimitsAreStrict)
{
    const struct {
        double CBC::*length;
        double value;
        QList<int> expected;
    } cases[] = {
        {&CBC::tube_fill_len, 53.96475, {}},
        {&CBC::tube_fill_len, 53.97, {2}},
        {&CBC::tube_fill_len, 45.86459, {}},
        {&CBC::tube_fill_len, 45.8, {1}},
        {&CBC::len_float, 18.571, {}},
        {&CBC::len_float, CBC::FLOAT_MIN_LENGTH, {}},
        {&CBC::len_float, std::nextafter(CBC::FLOAT_MIN_LENGTH, 0.0), {3}},
        {&CBC::len_float, 19.529, {}},
        {&CBC::len_float, 19.53, {3}},
        {&CBC::len_RbcCloseToFloatBot, 15.77661, {}},
        {&CBC::len_RbcCloseToFloatBot, 15.78, {51}},
        {&CBC::len_RbcCloseToFloatBot, 2.817436, {}},
        {&CBC::len_RbcCloseToFloatBot, 2.8, {50}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(checkWith(c.length, c.value), c.expected) << c.value;
    // FLOAT_MIN_LENGTH is the double just below 18.571. That is why both 18.571 and the constant
    // itself pass, while one step lower sets 3.
    EXPECT_EQ(std::nextafter(18.571, 0.0), CBC::FLOAT_MIN_LENGTH);
}

TEST(BandLengthChecks, ClosureToFloatTop)
{
    // At one pixel per millimetre with the float top at column 0, the closure column is I7.
    const struct {
        double i7;
        QList<int> expected;
    } cases[] = {{35.08061, {}}, {35.09, {53}}, {21.61344, {}}, {21.6, {52}}};
    for (const auto& c : cases) {
        auto set = makeResultSet(false);
        BoxOInterfaces in = TubeLayout().build();
        // With one pixel per millimetre and the float top at column 0, the closure column reads
        // directly as I7 in millimetres. For example, 35.08061 passes and 35.09 sets 53, while
        // 21.61344 passes and 21.6 sets 52.
        in.closure.set(c.i7);
        in.floatTop.set(0.0);
        CBC cbc(1.0);
        // Set inside its own limits (2.817436 to 15.77661, from LimitsAreStrict), so that 50 and
        // 51 stay out of the expected lists.
        cbc.len_RbcCloseToFloatBot = 8.0;
        EXPECT_FALSE(cbc.detectL_Errors(in, *set));
        EXPECT_EQ(activeIds(*set), c.expected) << c.i7;
    }
}

TEST(BandLengthChecks, BandGapsInPixels)
{
    const struct {
        double TubeLayout::*position;
        double column;
        QList<int> expected;
    } cases[] = {
        {&TubeLayout::topOfGrans, 1746, {}},        // grans gap 4.0
        {&TubeLayout::topOfGrans, 1746.01, {47}},   // 3.99
        {&TubeLayout::lmPlt, 1726, {}},             // lymph-mono gap 4.0, platelet gap 64
        {&TubeLayout::lmPlt, 1726.01, {48}},
        {&TubeLayout::pltPlasma, 1708, {}},         // platelet gap 4.0
        {&TubeLayout::pltPlasma, 1708.01, {49}},
    };
    for (const auto& c : cases) {
        TubeLayout layout;
        layout.*(c.position) = c.column;
        // Grans and lymph-mono move together, which keeps the top of the grans equal to the bottom
        // of the lymph-monos. The overlap therefore stays zero and only the gap changes.
        if (c.position == &TubeLayout::topOfGrans)
            layout.bottomOfLms = c.column;
        EXPECT_EQ(checkLayout(layout), c.expected) << c.column;
    }
}

TEST(BandLengthChecks, GapLogLine)
{
    TubeLayout layout;
    // A gap of 3.99 is logged with the threshold it fell below.
    layout.topOfGrans = layout.bottomOfLms = 1746.01;
    StderrCapture capture;
    checkLayout(layout);
    EXPECT_EQ(textsOf(consoleLines(capture), QStringLiteral("detectL_Errors")),
              QStringList({"SETTING ERROR: 3.99  Grans < 4"}));
}

TEST(BandLengthChecks, PorcineTubeUsesTheControlBoundaries)
{
    EXPECT_TRUE(checkLayout(TubeLayout::porcine()).isEmpty());

    // Moving the control boundary to 1727 narrows the lymph-mono band below its gap, so only 48 is
    // set.
    TubeLayout narrowLms = TubeLayout::porcine();
    narrowLms.controlLm = 1727;
    EXPECT_EQ(checkLayout(narrowLms), QList<int>({48}));

    TubeLayout noControl = TubeLayout::porcine();
    noControl.controlLm = -1;
    noControl.pltControl = -1;
    noControl.lmPlt = 1712;  // a human boundary does not stand in for the control pair
    EXPECT_EQ(checkLayout(noControl), QList<int>({15, 16, 49}));
}

TEST(BandLengthChecks, SyntheticTubeWithoutLmPlt)
{
    TubeLayout layout = TubeLayout::porcine();
    layout.tubeType = BoxOInterfaces::SYNTHETIC;
    // No boundary error; the gaps read the unset "Lm Plt" (-1): lymph-mono gap large, platelet
    // gap negative.
    EXPECT_EQ(checkLayout(layout), QList<int>({49}));
}

TEST(BandLengthChecks, MissingClosureGoesOnUnlessTerminal)
{
    TubeLayout layout;
    layout.closure = -1;
    bool stopped = true;
    StderrCapture capture;
    EXPECT_EQ(checkLayout(layout, &stopped), QList<int>({1, 10, 50, 52}));
    EXPECT_FALSE(stopped);
    EXPECT_EQ(textsOf(consoleLines(capture), QStringLiteral("detectL_Errors")),
              QStringList({"SETTING ERROR: 0 < L1_MIN_LENGTH", "SETTING ERROR: 0 < I7_MIN_FROM_CLOSURE"}));

    // A set made from true makes errorCheck answer true and stop after 1 and 10. It never reaches
    // 50 and 52, which the false set reported above.
    auto set = makeResultSet(true);
    const BoxOInterfaces in = layout.build();
    CBC cbc(TubeLayout::PPM);
    cbc.calc_lengths(in);
    EXPECT_TRUE(cbc.errorCheck(*set, in));
    EXPECT_EQ(activeIds(*set), QList<int>({1, 10}));
}

TEST(BandLengthChecks, MissingBoundariesEachSetTheirError)
{
    const struct {
        double TubeLayout::*position;
        QList<int> expected;
    } cases[] = {
        {&TubeLayout::floatBottom, {3, 11, 50}},  // L1 and the float length become 0
        {&TubeLayout::rbcGrans, {12, 47}},  // the gaps read the unset position, -1
        {&TubeLayout::bottomOfLms, {13, 48}},
        {&TubeLayout::lmPlt, {14, 49}},
        {&TubeLayout::pltPlasma, {17}},
        {&TubeLayout::floatTop, {3, 18, 52}},
    };
    for (const auto& c : cases) {
        TubeLayout layout;
        // An unset position reads as -1. Besides its own id, each missing boundary also sets the
        // errors of the lengths and gaps that are measured from it.
        layout.*(c.position) = -1;
        EXPECT_EQ(checkLayout(layout), c.expected);
    }
}
