// The tube check's tube edges, float-descent and reference-tube tests on frames built in code.
#include "SyntheticTubes.h"

#include "ifinder/TubeCheck.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace SyntheticTubes;

namespace {

// A grey frame whose rows top..bottom have the given green, the others 100.
TubeLayout rowsLayout(int top, int bottom, double green, double background = 100)
{
    TubeLayout layout;
    layout.tubeTop = top;
    layout.tubeBottom = bottom;
    layout.shadeDrop = 0;
    layout.background = {background, background, background};
    layout.bands = {{0, {green, green, green}}};
    return layout;
}

TEST(TubeEdges, EdgesFromBothBordersGiveTheCentreRow)
{
    TubeAnalysis tube(rowsLayout(40, 151, 1000));
    FullAnalysis& a = *tube.analysis;
    TubeCheck& check = *a.tubeCheck;
    check.findTubeTop();
    EXPECT_EQ(check.state, TubeCheck::TUBE_BOTTOM);
    check.findTubeBottom();
    EXPECT_EQ(check.state, TubeCheck::VERIFY_SPUN_TUBE_PROFILE);
    EXPECT_EQ(a.interfaces.tubeTop.get(), 40);
    EXPECT_EQ(a.interfaces.tubeBottom.get(), 151);
    EXPECT_EQ(a.interfaces.centerRow.get(), 95);
    EXPECT_EQ(a.interfaces.buffyCenterRow.get(), 95);
}

TEST(TubeEdges, AnEdgeNeedsMoreThan400AndAStepOfMoreThan100)
{
    const struct {
        const char* name;
        double green;
        double background;
        bool found;
    } cases[] = {{"400 is not above the floor", 400, 100, false},
                 {"a bright tube", 600, 100, true},
                 {"a step spread over rows", 900, 850, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TubeLayout layout = rowsLayout(40, 151, c.green, c.background);
        TubeAnalysis tube(layout);
        TubeCheck& check = *tube.analysis->tubeCheck;
        check.findTubeTop();
        EXPECT_EQ(check.state, c.found ? int(TubeCheck::TUBE_BOTTOM) : int(TubeCheck::IS_IT_CALROD));
        EXPECT_EQ(tube.analysis->interfaces.tubeTop.valid(), c.found);
    }
    // A slow rise over many rows, from 100 at the borders to 1000 in the middle, is no edge.
    TubeLayout ramp;
    ramp.tubeTop = 0;
    ramp.tubeBottom = 199;
    ramp.shadeDrop = 0.9;
    ramp.bands = {{0, {1000, 1000, 1000}}};
    TubeAnalysis tube(ramp);
    TubeCheck& check = *tube.analysis->tubeCheck;
    check.findTubeBottom();
    EXPECT_EQ(check.state, TubeCheck::VERIFY_SPUN_TUBE_PROFILE);
    EXPECT_FALSE(tube.analysis->interfaces.tubeBottom.valid());
}

// Bright plasma (green-dominated unless given) over `run` columns from 1000, blood elsewhere.
TubeLayout plasmaRun(int run, Colour plasma = {1500, 1600, 600})
{
    TubeLayout layout;
    layout.shadeDrop = 0;
    layout.bands = {{0, {1800, 700, 400}}, {1000, plasma}, {1000 + run, {1800, 700, 400}},
                    {2400, {3000, 3900, 3000}}};
    return layout;
}

TEST(FloatDescent, MoreThan800PlasmaColumnsMeanTheFloatDidNotDescend)
{
    const struct {
        int run;
        Colour plasma;
        bool descended;
    } cases[] = {{790, {1500, 1600, 600}, true},
                 {830, {1500, 1600, 600}, false},
                 // Green must exceed red: as bright, but with green equal to red, it is not plasma.
                 {830, {1550, 1550, 600}, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.run);
        TubeAnalysis tube(plasmaRun(c.run, c.plasma));
        tube.analysis->interfaces.centerRow.set(100);
        EXPECT_EQ(tube.analysis->tubeCheck->descencedFloat(), c.descended);
    }
    // Without a centre row the band around row 100 is used; a row of 0 gives empty profiles.
    TubeAnalysis unset(plasmaRun(830));
    EXPECT_FALSE(unset.analysis->tubeCheck->descencedFloat());
    unset.analysis->interfaces.centerRow.set(0);
    EXPECT_TRUE(unset.analysis->tubeCheck->descencedFloat());
}

TEST(ReferenceTube, GreenMustDominateRedAndBlueByHalfAgainOn800To1999)
{
    const struct {
        const char* name;
        std::vector<Band> bands;
        bool lumogen;
        const char* failure;
    } cases[] = {
        {"dominant green", {{0, {1000, 3000, 1000}}}, true, nullptr},
        {"green exactly half again", {{0, {2600, 3900, 2600}}}, true, nullptr},
        {"red too strong from 1500", {{0, {1000, 3000, 1000}}, {1500, {2100, 3000, 1000}}}, false, "150[01]"},
        {"outside 800..1999 not looked at", {{0, {3000, 3000, 3000}}, {790, {1000, 3000, 1000}}, {2010, {3000, 3000, 3000}}},
         true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TubeLayout layout;
        layout.shadeDrop = 0;  // every row alike, so the colour ratios are exact
        layout.bands = c.bands;
        TubeAnalysis tube(layout);
        tube.analysis->interfaces.centerRow.set(100);
        TubeCheck& check = *tube.analysis->tubeCheck;
        EXPECT_EQ(check.isALumogen(), c.lumogen);
        EXPECT_EQ(check.state, c.lumogen ? int(TubeCheck::FIND_LUMOGEN) : int(TubeCheck::IS_IT_CALROD));
        // The demosaic blends red into the column before a colour step.
        if (c.failure) {
            EXPECT_EQ(tube.debug.messages()
                          .filter(QRegularExpression(QStringLiteral("^Failed Lumogen Profile at column  %1$").arg(QLatin1String(c.failure))))
                          .size(),
                      1);
        }
    }
}

}  // namespace
