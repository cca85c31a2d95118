// The landmark finders on rendered spun tubes: each finds its boundary where its rule puts it.
#include "LandmarkTube.h"
#include "MeniscusRule.h"
#include "RodAnalysis.h"
#include "support/DrawnSeeds.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

constexpr double TOLERANCE = 2.0;
constexpr double PPM = 44.75;

// Where each rule puts its column relative to the rendered boundary b, a blur ramp of w columns
// centred on b:
// - an edge finder reports l of its steepest pair (l, l + 1), the pair that straddles b: b - 0.5;
// - the float top is the first column below 20 % of the fall into the float, 0.3 w past b, and
//   the first column below it: b + 0.3 w + 0.5;
// - the meniscus walk stops at the first column past the threshold fraction f of the rise into
//   the plasma, (f - 0.5) w past b (+ 0.5 for the first whole column), and adds the meniscus
//   width there.
struct Expected {
    double fillLine[5];
    double floatTop;
    double floatBottom;
    double closure;
    double meniscus;
};

Expected expected(const SpunTubeParams& p)
{
    Expected e{};
    for (int i = 1; i <= 4; ++i)
        e.fillLine[i] = p.fillLineEdge(i) - 0.5;
    e.floatTop = p.floatTop + 0.3 * p.floatRamp + 0.5;
    e.floatBottom = p.floatBottom() - 0.5;
    e.closure = p.closure - 0.5;
    // The finder measures A and B from its own first fill line, half a column before the drawn one.
    const double fillLine1 = p.fillLineEdge(1) - 0.5;
    e.meniscus = meniscusRuleColumn(p.meniscus, p.layerRamp, fillLine1, PPM);
    return e;
}

struct Found {
    double fillLine[5];
    double floatTop, floatBottom, closure, meniscus;
};

Found found(const BoxOInterfaces& i)
{
    return Found{{0, i.fillLine1.get(), i.fillLine2.get(), i.fillLine3.get(), i.fillLine4.get()},
                 i.floatTop.get(),
                 i.floatBottom.get(),
                 i.closure.get(),
                 i.meniscus.get()};
}

void expectNear(const Found& f, const Expected& e, quint32 seed)
{
    for (int i = 1; i <= 4; ++i)
        EXPECT_NEAR(f.fillLine[i], e.fillLine[i], TOLERANCE) << "fill line " << i << ", seed " << seed;
    EXPECT_NEAR(f.floatTop, e.floatTop, TOLERANCE) << "seed " << seed;
    EXPECT_NEAR(f.floatBottom, e.floatBottom, TOLERANCE) << "seed " << seed;
    EXPECT_NEAR(f.closure, e.closure, TOLERANCE) << "seed " << seed;
    EXPECT_NEAR(f.meniscus, e.meniscus, TOLERANCE) << "seed " << seed;
}

}  // namespace

TEST(LandmarkFindersRendered, DefaultTubeEachFinderLiesWithinTwoColumnsOfItsRule)
{
    QuietDebug quiet;
    LandmarkTube tube(SpunTubeParams::typical());
    ASSERT_TRUE(tube.classify());
    ASSERT_TRUE(tube.findAll());
    const SpunTubeParams& p = tube.params;
    const Found f = found(tube.interfaces);
    expectNear(f, expected(p), 0);
    EXPECT_FALSE(tube.hasError(OxelResultSet::NO_CLOSURE));
    EXPECT_FALSE(tube.hasError(OxelResultSet::NO_FLOAT_BOTTOM));
    EXPECT_FALSE(tube.hasError(OxelResultSet::SKEW_ERROR));
    // The offsets from the drawn boundaries, for the record.
    std::printf("offsets from the rendered boundary: fill lines %+.2f %+.2f %+.2f %+.2f, float top %+.2f, "
                "float bottom %+.2f, closure %+.2f, meniscus %+.2f\n",
                f.fillLine[1] - p.fillLineEdge(1), f.fillLine[2] - p.fillLineEdge(2), f.fillLine[3] - p.fillLineEdge(3),
                f.fillLine[4] - p.fillLineEdge(4), f.floatTop - p.floatTop, f.floatBottom - p.floatBottom(),
                f.closure - p.closure, f.meniscus - p.meniscus);
}

TEST(LandmarkFindersRendered, FiftyDrawnTubesEachFinderLiesWithinTwoColumnsOfItsRule)
{
    QuietDebug quiet;
    for (quint32 seed : drawnSeeds(100, 50)) {
        LandmarkTube tube(SpunTubeParams::draw(seed), seed);
        ASSERT_TRUE(tube.classify()) << "seed " << seed;
        ASSERT_TRUE(tube.findAll()) << "seed " << seed;
        expectNear(found(tube.interfaces), expected(tube.params), seed);
    }
}
