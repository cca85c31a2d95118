// The whole analysis on rendered reference tubes: the closure it finds is the drawn one.
#include "RodAnalysis.h"

#include "images/TubeClassScenes.h"

#include <gtest/gtest.h>

namespace {

// A drawn reference tube, rendered where the camera's tube window puts it.
RenderOptions referenceOptions(const SpunTubeParams& params, quint32 seed)
{
    RenderOptions options;
    options.firstRow = 850;
    options.seed = seed;
    options.noiseSigma = params.noiseSigma;
    return options;
}

struct ReferenceFrame : RenderedAnalysis {
    explicit ReferenceFrame(quint32 seed) : ReferenceFrame(SpunTubeParams::draw(seed), seed) {}
    ReferenceFrame(const SpunTubeParams& drawn, quint32 seed)
        : RenderedAnalysis(referenceTubeScene(drawn), referenceOptions(drawn, seed)), params(drawn)
    {
    }

    SpunTubeParams params;
};

// The closure is the brightest column of the profile past column 2000: it lies in the drawn
// closure, not on the even fluorescent stretch before it, and the patch and centre line measured
// from it lie on that stretch.
TEST(ReferenceTubeClosure, AnalysisFindsTheDrawnClosure)
{
    QuietDebug quiet;
    for (quint32 seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        ReferenceFrame tube(seed);
        const double drawn = tube.truth.boundaries.value(QStringLiteral("closure"), -1);
        ASSERT_EQ(drawn, tube.params.closure);
        EXPECT_EQ(tube.analysis->full(), FullAnalysis::LUMOGEN);
        EXPECT_EQ(tube.interfaces.tubeType, BoxOInterfaces::LUMOGEN);
        const double found = tube.interfaces.closure.get();
        EXPECT_GE(found, drawn);
        EXPECT_LT(found, 2592);
        const Patch* patch = tube.analysis->getPatch(Patch::LUMOGEN);
        ASSERT_NE(patch, nullptr);
        EXPECT_EQ(patch->getFirstCol(), int(found - 935));
        EXPECT_NEAR(tube.analysis->y2, tube.truth.rows.value(QStringLiteral("centerRow")), 2);
        // On the fluorescent stretch: its colour, not the closure's.
        EXPECT_LT(patch->getFirstCol() + patch->getWidth(), drawn - tube.params.layerRamp);
        const Rgb fluorescent = tube.truth.bands.at(0).colour;
        EXPECT_NEAR(patch->getMeanR() / patch->getMeanG(), fluorescent.r / fluorescent.g, 0.03);
        EXPECT_NEAR(patch->getMeanB() / patch->getMeanG(), fluorescent.b / fluorescent.g, 0.03);
    }
}

}  // namespace
