// The centre line finder and the unspun-tube closure finder.
#include "SyntheticTubes.h"

#include "ifinder/interfaces/CenterLine.h"
#include "ifinder/interfaces/UnspunClosure.h"

#include <gtest/gtest.h>

using namespace SyntheticTubes;

namespace {

TEST(CenterLineEdges, EdgesAreTheOutermostRowsReachingFortyPercentEitherSideOfTheMaximum)
{
    const struct {
        const char* name;
        std::vector<double> profile;
        double top, bottom;
    } cases[] = {
        // Level 100 + 0.4 * 800 = 420.
        {"rise and fall", {100, 300, 420, 700, 900, 600, 419, 100}, 2, 5},
        {"range 599 finds nothing", {100, 300, 699, 300, 100}, -1, -1},
        {"range 600 is measured", {100, 340, 700, 340, 100}, 1, 3},
        {"a largest first entry gives no top", {900, 500, 420, 100}, -1, 2},
        {"outermost rows win", {100, 500, 100, 900, 100, 500, 100}, 1, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> profile = c.profile;
        double top = -1, bottom = -1;
        CenterLine::setTopBottom(top, bottom, profile);
        EXPECT_EQ(top, c.top);
        EXPECT_EQ(bottom, c.bottom);
    }
}

TubeLayout tubeAcross(int top, int bottom, int fromColumn)
{
    TubeLayout layout;
    layout.tubeTop = top;
    layout.tubeBottom = bottom;
    layout.bands = {{0, {100, 100, 100}}, {fromColumn, {1500, 1800, 900}}};
    return layout;
}

TEST(CenterLineFinder, TubeHeightMustLieBetween72And140Rows)
{
    const struct {
        int top, bottom;
        bool found;
    } cases[] = {{60, 131, false}, {60, 132, true}, {30, 170, true}, {30, 171, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bottom - c.top);
        TubeAnalysis tube(tubeAcross(c.top, c.bottom, 0));
        FullAnalysis& a = *tube.analysis;
        EXPECT_EQ(a.centerLine->findInterface(&a), c.found);
        if (c.found) {
            EXPECT_EQ(a.interfaces.tubeTop.get(), c.top);
            EXPECT_EQ(a.interfaces.tubeBottom.get(), c.bottom);
            EXPECT_EQ(a.interfaces.centerRow.get(), (c.top + c.bottom) / 2.0);
            EXPECT_EQ(a.interfaces.buffyCenterRow.get(), a.interfaces.centerRow.get());
            EXPECT_EQ(a.interfaces.centerRow.list(), QString::number(a.interfaces.centerRow.get(), 'g', 6));
            EXPECT_EQ(a.y1, int(a.interfaces.centerRow.get()));
            EXPECT_EQ(a.x1, 740);
        } else {
            EXPECT_FALSE(a.interfaces.centerRow.valid());
        }
    }
}

// A tube running off the frame's first row is brightest there: no row before the maximum gives a
// top edge, and without one there is no centre line, even though the bottom edge lies where a
// height counted from row −1 would be accepted.
TEST(CenterLineFinder, TubeWithoutATopEdgeHasNoCentreLine)
{
    // Centre row −500: the shade falls steeply across the frame's rows.
    TubeLayout layout = tubeAcross(-1100, 150, 0);
    layout.shadeDrop = 0.9;
    TubeAnalysis tube(layout);
    FullAnalysis& a = *tube.analysis;
    std::vector<double> profile = Interface::centerScan(740, 4, a.image);
    double top = -1, bottom = -1;
    CenterLine::setTopBottom(top, bottom, profile);
    ASSERT_EQ(top, -1.0);
    ASSERT_GT(bottom + 1, 72.0) << "a height from row −1 the finder would accept";
    ASSERT_LE(bottom + 1, 140.0);
    EXPECT_FALSE(a.centerLine->findInterface(&a));
    EXPECT_FALSE(a.interfaces.centerRow.valid());
    EXPECT_FALSE(a.interfaces.tubeBottom.valid());
}

TEST(CenterLineFinder, RetriesAt800And1550)
{
    // The tube shows only from column 1000: the attempts at 740 and 800 see no contrast.
    TubeAnalysis tube(tubeAcross(33, 167, 1000));
    FullAnalysis& a = *tube.analysis;
    EXPECT_TRUE(a.centerLine->findInterface(&a));
    EXPECT_EQ(a.centerLine->windowStart, 1550);
    EXPECT_EQ(a.x1, 1550);
    EXPECT_TRUE(tube.debug.has(QStringLiteral("Finding centerline at:  800")));
}

TubeLayout closureLayout(double closureGreen, double restGreen, int closureColumn)
{
    TubeLayout layout;
    layout.shadeDrop = 0;
    layout.tubeTop = 0;
    layout.tubeBottom = 199;
    layout.bands = {{0, {restGreen, restGreen, restGreen}}, {closureColumn, {closureGreen, closureGreen, closureGreen}}};
    return layout;
}

TEST(UnspunClosureFinder, TakesTheBrightestColumnWhenBrightAndStandingOut)
{
    const struct {
        const char* name;
        TubeLayout layout;
        bool found;
        double closure;
    } cases[] = {
        {"bright closure", closureLayout(1000, 200, 2400), true, 2400},
        {"too dim", closureLayout(249, 100, 2400), false, -1},
        {"just bright enough", closureLayout(250, 100, 2400), true, 2400},
        {"not standing out", closureLayout(290, 250, 2400), false, -1},
        // The closure must stand out by 50: 48 is not enough, 50 is.
        {"standing out by 48", closureLayout(348, 300, 2400), false, -1},
        {"standing out by 50", closureLayout(350, 300, 2400), true, 2400},
        {"brightest at the window's first column", closureLayout(1000, 200, 2000), false, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TubeAnalysis tube(c.layout);
        FullAnalysis& a = *tube.analysis;
        EXPECT_EQ(a.unspunClosure->findInterface(&a), c.found);
        // The demosaic may brighten the column after the edge a little more than the edge itself.
        EXPECT_NEAR(a.interfaces.closure.get(), c.closure, 1);
        EXPECT_EQ(a.interfaces.closure.valid(), c.found);
    }
    TubeAnalysis tube(closureLayout(1000, 200, 2400));
    EXPECT_EQ(tube.analysis->unspunClosure->windowStart, 2592 - 276);
    EXPECT_EQ(tube.analysis->unspunClosure->windowEnd, 2591);
}

}  // namespace
