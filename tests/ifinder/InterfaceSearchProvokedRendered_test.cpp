// Errors of the interface search on tubes rendered to cause them: a skewed tube, a human tube
// whose lymphocytes/monocytes are drawn in the platelets' colour, float bottoms without a rise and
// a buffy coat in one red/green ratio.
#include "RenderedSearchTube.h"
#include "RodAnalysis.h"

#include "ifinder/GaussianFilter2D.h"
#include "ifinder/InterfaceFsm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace {

const int searchErrorIds[] = {6, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 54, 55, 56, 60};

std::set<int> searchErrors(const RenderedSearchTube& tube)
{
    std::set<int> ids;
    for (int id : searchErrorIds)
        if (tube.hasError(OxelResultSet::errors(id)))
            ids.insert(id);
    return ids;
}

// Classifies and searches the tube under the first result set built (no error terminal).
int search(RenderedSearchTube& tube)
{
    FullAnalysis& a = *tube.analysis;
    if (a.tCheck() != FullAnalysis::ANALYZE || !a.analyzer)
        return -1;
    return a.analyzer->start();
}

}  // namespace

// The closure finder's skew: the buffy-coat centre row's offset from the centre row over a run of
// 890 columns, an error beyond 0.02. The tube turned about the frame's centre moves the two rows
// apart; 1.5 degrees stays under the limit, 2 degrees either way passes it.
TEST(InterfaceSearchProvokedRendered, SkewedTubeEitherSideOfTheLimit)
{
    QuietDebug quiet;
    const struct {
        double degrees;
        bool skewed;
    } cases[] = {{0.0, false}, {1.5, false}, {2.0, true}, {-2.0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.degrees);
        SpunTubeParams p = SpunTubeParams::typical();
        p.skewDegrees = c.degrees;
        RenderedSearchTube tube(p, 1, QString{});
        EXPECT_EQ(search(tube), Analyzer::DONE);
        const BoxOInterfaces& found = tube.analysis->interfaces;
        const double slope = std::fabs(found.buffyCenterRow.get() - found.centerRow.get()) / 890.0;
        // The case lands on its side of the limit, not just near it.
        EXPECT_EQ(slope > 0.02, c.skewed) << "slope " << slope;
        EXPECT_EQ(searchErrors(tube), c.skewed ? std::set<int>{60} : std::set<int>{});
        // The closure is still searched and found on the skewed tube.
        EXPECT_NEAR(found.closure.get(), p.closure - 0.5, 2.0);
    }
}

// Lymphocytes/monocytes in the platelets' colour leave no LM/platelet step: that finder finds
// nothing and the search reports error 14, while the interfaces on either side are still found.
TEST(InterfaceSearchProvokedRendered, LymphMonosInThePlateletColourSetError14)
{
    QuietDebug quiet;
    for (const bool blended : {false, true}) {
        SCOPED_TRACE(blended);
        SpunTubeParams p = SpunTubeParams::typical();
        if (blended)
            p.lymphMono = p.platelet;
        RenderedSearchTube tube(p, 1, QString{});
        EXPECT_EQ(search(tube), Analyzer::DONE);
        const BoxOInterfaces& found = tube.analysis->interfaces;
        EXPECT_EQ(found.tubeType, BoxOInterfaces::HUMAN_BLOOD);
        EXPECT_EQ(searchErrors(tube), blended ? std::set<int>{14} : std::set<int>{});
        EXPECT_EQ(found.lmPlt.valid(), !blended);
        EXPECT_TRUE(found.pltPlasma.valid());
        EXPECT_TRUE(found.rbcGrans.valid());
    }
}

namespace {

// A typical tube whose packed cells are drawn in `colour`, reached over a ramp of `ramp` columns
// centred on the float bottom.
SpunTubeScene packedCellsAs(const Rgb& colour, double ramp)
{
    SpunTubeScene scene(SpunTubeParams::typical());
    for (SpunTubeScene::Layer& layer : scene.layers)
        if (layer.name == QStringLiteral("packedCells")) {
            layer.colour = colour;
            layer.ramp = ramp;
        }
    return scene;
}

// The float bottom finder's seven 10-row bands around the buffy-coat centre row.
std::vector<int> floatBottomBandRows(const BoxOInterfaces& found)
{
    std::vector<int> rows;
    const double centre = found.buffyCenterRow.get();
    for (int f = int(centre - 35); f + 10 <= centre + 35; f += 10)
        rows.push_back(f);
    return rows;
}

}  // namespace

// Packed cells that darken slowly over 300 columns from the red cells' colour: every band's
// smoothed scan falls across the whole float bottom window, no band has a rise, and the search
// reports error 11 and goes on to the closure.
TEST(InterfaceSearchProvokedRendered, FloatBottomWithoutAnyRiseSetsError11)
{
    QuietDebug quiet;
    const SpunTubeParams p = SpunTubeParams::typical();
    struct Case {
        const char* name;
        SpunTubeScene scene;
        bool found;
    };
    const Case cases[] = {
        {"drawn rise", SpunTubeScene(p), true},
        {"slow fall", packedCellsAs(Rgb{560, 350, 200}, 300), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RenderedSearchTube tube(c.scene, 0, 1, QString{});
        EXPECT_EQ(search(tube), Analyzer::DONE);
        const BoxOInterfaces& found = tube.analysis->interfaces;
        const FloatBottom& finder = *tube.analysis->floatBottom;
        EXPECT_EQ(searchErrors(tube), c.found ? std::set<int>{} : std::set<int>{11});
        EXPECT_EQ(found.floatBottom.valid(), c.found);
        ASSERT_EQ(finder.chunkPositions.size(), 7u);
        for (const double position : finder.chunkPositions) {
            if (c.found) {
                EXPECT_NEAR(position, p.floatBottom() - 1, 3.0);
            } else {
                EXPECT_EQ(position, finder.windowStart - 1) << "a band without a rise";
            }
        }
        EXPECT_NEAR(found.closure.get(), p.closure - 0.5, 2.0);
    }
}

// Packed cells in the red cells' colour leave the float bottom window flat but for the mosaic's
// ripple, whose smoothed rises are all below one. The steepest rise is held as a whole number, so
// every later rise above 0 replaces it: each band takes its last rising pair, near the window's
// end and far past the drawn float bottom, and no error is raised.
TEST(InterfaceSearchProvokedRendered, EdgelessFloatBottomTakesEachBandsLastRise)
{
    QuietDebug quiet;
    const SpunTubeParams p = SpunTubeParams::typical();
    RenderedSearchTube tube(packedCellsAs(p.redCellsOnFloat, p.layerRamp), 0, 1, QString{});
    EXPECT_EQ(search(tube), Analyzer::DONE);
    FullAnalysis& a = *tube.analysis;
    const FloatBottom& finder = *a.floatBottom;
    EXPECT_EQ(searchErrors(tube), std::set<int>{});

    ZubFilters::GaussianFilter2D filter;
    filter.init(6.0);
    const std::vector<int> rows = floatBottomBandRows(a.interfaces);
    ASSERT_EQ(finder.chunkPositions.size(), rows.size());
    int rising = 0;
    for (size_t band = 0; band < rows.size(); ++band) {
        std::vector<double> scan =
            Interface::getRowScan(finder.windowStart, finder.windowEnd, a.image, short(rows[band]), 10);
        filter.apply(scan);
        int last = -1;
        for (size_t i = 1; i + 1 < scan.size(); ++i) {
            ASSERT_LT(scan[i] - scan[i - 1], 1.0) << "band " << band << " pair " << i;
            if (scan[i] > scan[i - 1])
                last = int(i) - 1;
        }
        EXPECT_EQ(finder.chunkPositions[band], finder.windowStart + last) << "band " << band;
        rising += last >= 0;
    }
    EXPECT_GE(rising, 4) << "most bands have a rise";
    ASSERT_TRUE(a.interfaces.floatBottom.valid());
    EXPECT_GT(a.interfaces.floatBottom.get(), p.floatBottom() + 50);
}

// Platelets, lymphocytes/monocytes and granulocytes drawn in one red/green ratio (1.5) give a flat
// granulocyte/lymph-mono colour scan, (R − G) / (R + G) × R / G, but for the mosaic's ripple at
// the layer edges and the red cells' rise in the window's last column. The 45 % crossing is
// searched only up to the last column but one, so no row finds it and the search reports error 13.
TEST(InterfaceSearchProvokedRendered, BuffyCoatInOneRedGreenRatioSetsError13)
{
    QuietDebug quiet;
    const struct {
        const char* name;
        bool oneRatio;
    } cases[] = {{"typical", false}, {"one ratio", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SpunTubeParams p = SpunTubeParams::typical();
        if (c.oneRatio) {
            p.platelet = Rgb{2100, 1400, 1500};
            p.lymphMono = Rgb{1800, 1200, 1100};
            ASSERT_EQ(p.granulocyte.r / p.granulocyte.g, 1.5);
        }
        RenderedSearchTube tube(p, 1, QString{});
        EXPECT_EQ(search(tube), Analyzer::DONE);
        FullAnalysis& a = *tube.analysis;
        EXPECT_EQ(a.interfaces.tubeType, BoxOInterfaces::HUMAN_BLOOD);
        EXPECT_EQ(searchErrors(tube), c.oneRatio ? std::set<int>{13} : std::set<int>{});
        EXPECT_EQ(a.interfaces.bottomOfLms.valid(), !c.oneRatio);
        EXPECT_TRUE(a.interfaces.rbcGrans.valid());
        EXPECT_TRUE(a.interfaces.lmPlt.valid());
        if (!c.oneRatio)
            continue;
        const GransLm& finder = *a.bottomOfLms;
        ASSERT_FALSE(finder.chunkPositions.empty());
        for (const double position : finder.chunkPositions)
            ASSERT_EQ(position, -1.0);

        // The last row's band over the window the finder ended on.
        const int half = int(((a.interfaces.tubeBottom.get() - a.interfaces.tubeTop.get()) - 10.0) * 0.5);
        const int lastRow = int(a.interfaces.buffyCenterRow.get() - half) + int(finder.chunkPositions.size()) - 1;
        std::vector<double> scan =
            Interface::getWexoScan(finder.windowStart, finder.windowEnd, a.image, short(lastRow), 10);
        ZubFilters::GaussianFilter2D filter;
        filter.init(2.0);
        filter.apply(scan);
        const auto lowest = std::min_element(scan.begin(), scan.end());
        const double level = *lowest + (scan.back() - *lowest) * 0.45;
        EXPECT_GT(scan.back() - *lowest, 0.02) << "contrast enough to search";
        EXPECT_GT(scan.back(), level);
        EXPECT_TRUE(std::none_of(lowest, scan.end() - 1, [level](double v) { return v > level; }))
            << "only the last column crosses";
    }
}
