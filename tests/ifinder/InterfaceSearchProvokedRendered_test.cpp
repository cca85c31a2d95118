// Errors of the interface search on tubes rendered to cause them: a skewed tube and a human tube
// whose lymphocytes/monocytes are drawn in the platelets' colour.
#include "RenderedSearchTube.h"
#include "RodAnalysis.h"

#include "ifinder/InterfaceFsm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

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
