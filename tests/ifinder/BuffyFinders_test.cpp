// The buffy-coat and control-band finders on rendered human and porcine tubes, driven as the
// search sequence drives them.
#include "BuffyTubes.h"

#include "cbc/OxelError.h"
#include "images/SpunTubeParams.h"
#include "support/DrawnSeeds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace BuffyTubes;

namespace {

// One finder: how to run it, the truth boundary it finds, and its offset from that boundary (the
// steepest-pair rules land one column before the edge's middle, the threshold rules on it).
struct FinderCase {
    const char* name;
    std::function<Interface*(FullAnalysis&)> finder;
    const char* boundary;
    double offset;
};

Interface* rbc(FullAnalysis& a) { return a.rbcGrans.get(); }
Interface* bottomLms(FullAnalysis& a) { return a.bottomOfLms.get(); }
Interface* topGrans(FullAnalysis& a) { return a.topOfGrans.get(); }
Interface* lmPlt(FullAnalysis& a) { return a.lmPlt.get(); }
Interface* pltPlasma(FullAnalysis& a) { return a.pltPlasma.get(); }
Interface* controlLm(FullAnalysis& a) { return a.controlLm.get(); }
Interface* pltControl(FullAnalysis& a) { return a.pltControl.get(); }

const FinderCase HUMAN[] = {
    {"PltPlasma", pltPlasma, "plateletsPlasma", 0},   {"LmPlt", lmPlt, "lymphMonosPlatelets", -1},
    {"RbcGrans", rbc, "rbcGrans", 0},                 {"GransLm bottom of LMs", bottomLms, "gransLymphMonos", 0},
};
const FinderCase PORCINE[] = {
    {"PltPlasma", pltPlasma, "plateletsPlasma", 0},      {"PltControl", pltControl, "plateletsControl", 0},
    {"ControlLm", controlLm, "controlLymphMonos", -1},   {"RbcGrans", rbc, "rbcGrans", 0},
    {"GransLm bottom of LMs", bottomLms, "gransLymphMonos", 0},
    {"GransLm top of grans", topGrans, "gransLymphMonos", -3},
};

// Runs the finder and checks its boundary against the truth, and that it keeps the half-height of
// its bands, the integer part of ((Tube Bottom - Tube Top) - 10) x 0.5, where the walks between
// two finders' boundaries read it.
void expectOnBoundary(BuffyTube& tube, const FinderCase& c, const std::string& what)
{
    FullAnalysis& a = *tube.analysis;
    Interface* finder = c.finder(a);
    ASSERT_TRUE(finder->findInterface(&a)) << c.name << ' ' << what;
    EXPECT_NEAR(finder->position - tube.boundary(c.boundary), c.offset, 2.0) << c.name << ' ' << what;
    const double rows = tube.interfaces.tubeBottom.get() - tube.interfaces.tubeTop.get();
    EXPECT_EQ(finder->centerRowOffset, int((rows - 10.0) * 0.5)) << c.name << ' ' << what;
}

bool hasError(const OxelResultSet& results, int id)
{
    const OxelError* error = results.getError(OxelResultSet::errors(id));
    return error && error->active();
}

// A tube whose buffy coat lies in three places across it: the rows of each third see the bands
// 30 columns further toward the closure than the third above.
class ThirdsTube : public Scene {
public:
    explicit ThirdsTube(const SpunTubeParams& params)
    {
        for (int third = 0; third < 3; ++third) {
            SpunTubeParams shifted = params;
            shifted.plasmaOnFloat += 30 * third;
            tubes[third] = SpunTubeScene(shifted);
        }
    }
    Rgb colourAt(int row, int col) const override
    {
        const double top = tubes[0].tubeTop, height = tubes[0].tubeBottom - tubes[0].tubeTop + 1;
        const int third = std::clamp(int((row - top) * 3 / height), 0, 2);
        return tubes[third].colourAt(row, col);
    }
    SceneTruth truth() const override { return tubes[0].truth(); }

private:
    SpunTubeScene tubes[3];
};

}  // namespace

TEST(BuffyFinders, DefaultTubesLandOnTheirBoundaries)
{
    struct Tube { const char* name; SpunTubeScene scene; std::vector<FinderCase> finders; };
    const SpunTubeParams params = SpunTubeParams::typical();
    std::vector<FinderCase> human(std::begin(HUMAN), std::end(HUMAN));
    std::vector<FinderCase> porcine(std::begin(PORCINE), std::end(PORCINE));
    for (const Tube& t : {Tube{"human", SpunTubeScene(params), human}, Tube{"porcine", porcineTubeScene(params), porcine}})
        for (const FinderCase& c : t.finders) {
            BuffyTube tube(t.scene, 0, 1);
            EXPECT_EQ(tube.tubeCheck, TubeCheck::SPUN) << t.name;
            // Until its search the platelet/plasma finder holds 45 rows.
            EXPECT_EQ(tube.analysis->pltPlasma->centerRowOffset, 45);
            expectOnBoundary(tube, c, t.name);
        }
}

TEST(BuffyFinders, FiftyDrawnHumanTubes)
{
    for (quint32 seed : drawnSeeds(1000, 50)) {
        const SpunTubeParams params = SpunTubeParams::draw(seed);
        BuffyTube tube(SpunTubeScene(params), params.noiseSigma, seed);
        for (const FinderCase& c : HUMAN)
            expectOnBoundary(tube, c, "seed " + std::to_string(seed));
    }
}

TEST(BuffyFinders, FiftyDrawnPorcineTubes)
{
    for (quint32 seed : drawnSeeds(1000, 50)) {
        const SpunTubeParams params = SpunTubeParams::draw(seed);
        BuffyTube tube(porcineTubeScene(params), params.noiseSigma, seed);
        EXPECT_EQ(tube.tubeCheck, TubeCheck::SPUN) << "seed " << seed;
        for (const FinderCase& c : PORCINE)
            expectOnBoundary(tube, c, "seed " + std::to_string(seed));
    }
}

TEST(BuffyFinders, PorcineControlBandIsDarkerThanTheLymphMonos)
{
    for (quint32 seed : {0u, 7u, 1234u}) {
        const SpunTubeParams params = seed ? SpunTubeParams::draw(seed) : SpunTubeParams::typical();
        const SceneTruth truth = porcineTubeScene(params).truth();
        const TruthBand* control = nullptr;
        const TruthBand* lymphMonos = nullptr;
        for (const TruthBand& band : truth.bands) {
            if (band.name == QLatin1String("controlBand"))
                control = &band;
            if (band.name == QLatin1String("lymphMonos"))
                lymphMonos = &band;
        }
        ASSERT_TRUE(control && lymphMonos);
        EXPECT_EQ(control->first, truth.boundaries.value(QStringLiteral("plateletsControl")));
        EXPECT_EQ(lymphMonos->first - control->first, params.controlBand);
        EXPECT_LT(control->colour.r + control->colour.g, 0.8 * (lymphMonos->colour.r + lymphMonos->colour.g));
    }
}

// Buffy coats that sit in three places across the tube give positions no cleaning makes whole:
// each finder raises its unreadable error (none is terminal in the sample's own result set).
TEST(BuffyFinders, ScatteredBoundariesRaiseTheUnreadableErrors)
{
    struct Case { const char* name; std::function<Interface*(FullAnalysis&)> finder; int error; };
    const Case cases[] = {{"RbcGrans", rbc, OxelResultSet::I3_UNREADABLE},
                          {"GransLm", bottomLms, OxelResultSet::I4_UNREADABLE},
                          {"LmPlt", lmPlt, OxelResultSet::I5_UNREADABLE},
                          {"PltPlasma", pltPlasma, OxelResultSet::I6_UNREADABLE}};
    for (const Case& c : cases) {
        BuffyTube tube(ThirdsTube(SpunTubeParams::typical()), 0, 1);
        // The platelet/plasma window reaches past the platelets of all three thirds.
        tube.analysis->pltPlasma->setWindow(tube.analysis->pltPlasma->windowStart, short(tube.plats + 70));
        c.finder(*tube.analysis)->findInterface(tube.analysis.get());
        EXPECT_TRUE(hasError(tube.results, c.error)) << c.name;
    }
}

TEST(BuffyFinders, GranulocytesLikeTheRedCellsStream)
{
    SpunTubeParams params = SpunTubeParams::typical();
    params.redCellsOnFloat = Rgb{params.granulocyte.r * 0.95, params.granulocyte.g * 0.95, params.granulocyte.b * 0.95};
    BuffyTube tube(SpunTubeScene(params), 0, 1);
    RbcGrans& finder = *tube.analysis->rbcGrans;
    // Not terminal in the sample's own set: the mean of the streaming chunks is still written.
    EXPECT_TRUE(finder.findInterface(tube.analysis.get()));
    EXPECT_TRUE(hasError(tube.results, OxelResultSet::STREAMING_GRANS));
    EXPECT_GT(double(finder.streamingChunks.size()) / double(finder.chunkPositions.size()), 0.5);
    EXPECT_TRUE(tube.debug.has(QStringLiteral("+--- Streaming Chunk Removed: POST_CORRECTION Value = ")));
}

// Landmarks never found are −1: a band whose window would fall back to them has no position.
TEST(BuffyFinders, FallbackToUnfoundLandmarksGivesNoPosition)
{
    for (const char* name : {"GransLm", "LmPlt"}) {
        BuffyTube tube(SpunTubeScene(SpunTubeParams::typical()), 0, 1);
        FullAnalysis& a = *tube.analysis;
        Interface* finder = QLatin1String(name) == QLatin1String("GransLm") ? bottomLms(a) : lmPlt(a);
        // A window beyond column 2300 cannot be derived: every band falls back to the landmarks.
        finder->setWindow(2310, 2400);
        finder->setInPG(-1, -1, -1);
        EXPECT_FALSE(finder->findInterface(&a)) << name;
        ASSERT_FALSE(finder->chunkPositions.empty()) << name;
        for (double p : finder->chunkPositions)
            EXPECT_EQ(p, -1.0) << name;
        EXPECT_TRUE(tube.debug.has(QStringLiteral("inP or inG fail"))) << name;

        // With the landmarks found the fallback window holds the boundary.
        finder->setWindow(2310, 2400);
        finder->setInPG(tube.plats, tube.lms, tube.grans);
        EXPECT_TRUE(finder->findInterface(&a)) << name;
    }
}

// Bands outside the image give empty scans: the finder fails those rows instead of reading them.
TEST(BuffyFinders, BandsOutsideTheImageGiveNoPosition)
{
    BuffyTube tube(SpunTubeScene(SpunTubeParams::typical()), 0, 1);
    FullAnalysis& a = *tube.analysis;
    tube.interfaces.buffyCenterRow.set(190);
    ASSERT_TRUE(a.lmPlt->findInterface(&a));
    // Half-height 62: bands start at rows 128 to 242; those from 200 on lie outside the image.
    const std::vector<double>& rows = a.lmPlt->chunkPositions;
    ASSERT_EQ(rows.size(), size_t(242 - 128 + 1));
    EXPECT_NE(rows[size_t(150 - 128)], -1.0);
    for (size_t i = size_t(200 - 128); i < rows.size(); ++i)
        EXPECT_EQ(rows[i], -1.0) << "row " << 128 + i;

    tube.interfaces.buffyCenterRow.set(20);
    a.lmPlt->setWindow(1215, 2033);
    a.lmPlt->findInterface(&a);
    EXPECT_EQ(a.lmPlt->chunkPositions.front(), -1.0);  // row −42
}

TEST(BuffyFinders, ReversedPlateletPlasmaWindowGivesNoPosition)
{
    BuffyTube tube(SpunTubeScene(SpunTubeParams::typical()), 0, 1);
    FullAnalysis& a = *tube.analysis;
    a.pltPlasma->windowStart = 1400;
    a.pltPlasma->windowEnd = 1380;
    EXPECT_FALSE(a.pltPlasma->findInterface(&a));
    ASSERT_FALSE(a.pltPlasma->chunkPositions.empty());
    for (double p : a.pltPlasma->chunkPositions)
        EXPECT_EQ(p, -1.0);
    EXPECT_FALSE(tube.interfaces.pltPlasma.valid());
}

// Infinite steps (a ratio over a zero) are compared as doubles, never turned into integers.
TEST(BuffyFinders, InfiniteStepsAreComparedNotConverted)
{
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(LmPlt::steepestStep({5.0, 1.0, -inf, 0.0}, 0, 3, false), 1);
    EXPECT_EQ(LmPlt::steepestStep({0.0, inf, inf, 0.0}, 0, 3, true), 0);
    // 7.6 sets the best to 7, so 7.3 replaces it; 7.0 after it would not.
    EXPECT_EQ(LmPlt::steepestStep({20.0, 12.4, 5.1, -1.9}, 0, 3, false), 1);
    // Pairs from `last` on are not searched: the rise of 8 at k = 2 lies beyond last = 2.
    EXPECT_EQ(LmPlt::steepestStep({0.0, 1.0, 2.0, 10.0}, 0, 2, true), 0);
}

TEST(BuffyFinders, ControlFindersWithoutAWindowFail)
{
    BuffyTube tube(SpunTubeScene(SpunTubeParams::typical()), 0, 1);
    FullAnalysis& fresh = *tube.analysis;
    ControlLm control(fresh.image, tube.interfaces);
    PltControl platelets(fresh.image, tube.interfaces);
    EXPECT_FALSE(control.findInterface(&fresh));
    EXPECT_FALSE(platelets.findInterface(&fresh));
    EXPECT_FALSE(tube.interfaces.controlLm.valid());
    EXPECT_FALSE(tube.interfaces.pltControl.valid());
}
