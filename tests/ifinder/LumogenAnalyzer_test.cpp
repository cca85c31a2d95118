// The reference tube step on rendered reference tubes and on profiles that place the closure.
#include "DebugCapture.h"

#include "cbc/OxelResultSet.h"
#include "ifinder/BoxOInterfaces.h"
#include "ifinder/FullAnalysis.h"
#include "ifinder/ImageEnvironment.h"
#include "ifinder/LumogenAnalyzer.h"
#include "ifinder/RawImage.h"
#include "images/SceneRenderer.h"
#include "images/TubeClassScenes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// A reference tube rendered in the tube window and an analysis of it, with its truth.
struct ReferenceTube {
    // `exposure` 0 renders at full brightness; a gain renders the tube that much dimmer.
    explicit ReferenceTube(quint32 seed, double exposure = 0) : frame(2592, 200, 850, 0, environment)
    {
        const SpunTubeParams params = SpunTubeParams::draw(seed);
        SpunTubeScene scene = referenceTubeScene(params);
        scene.exposure = exposure;
        RenderOptions options;
        options.firstRow = 850;
        options.seed = seed;
        // Noise gives the even tube a brightest column beyond 2000, which the step takes as its
        // closure.
        options.noiseSigma = std::max(params.noiseSigma, 2.0);
        truth = SceneRenderer::render(scene, options, frame);
        analysis = std::make_unique<FullAnalysis>(&frame, interfaces, results, environment);
    }

    // A profile with its largest entry beyond column 2000 at `closure`.
    void profileWithClosureAt(int closure)
    {
        analysis->rpgProfile.assign(2592, 1000.0);
        analysis->rpgProfile[size_t(closure)] = 3000.0;
    }

    DebugCapture debug;
    ImageEnvironment environment{44.75};
    BoxOInterfaces interfaces;
    OxelResultSet results{QStringLiteral("sample")};
    RawImage frame;
    SceneTruth truth;
    std::unique_ptr<FullAnalysis> analysis;
};

}  // namespace

TEST(LumogenAnalyzer, DrawnReferenceTubesGiveAPatchOnTheTubeCentre)
{
    for (quint32 seed = 1; seed <= 12; ++seed) {
        ReferenceTube tube(seed);
        ASSERT_EQ(tube.analysis->tCheck(), FullAnalysis::LUMOGEN) << "seed " << seed;
        LumogenAnalyzer step(tube.analysis.get());
        ASSERT_EQ(step.start(), Analyzer::DONE) << "seed " << seed;

        const int closure = int(tube.interfaces.closure.get());
        const auto& profile = tube.analysis->rpgProfile;
        const auto brightest = std::max_element(profile.begin() + 2000, profile.end());
        EXPECT_EQ(closure, brightest - profile.begin()) << "seed " << seed;
        EXPECT_EQ(tube.analysis->x2, closure - 900);
        EXPECT_NEAR(tube.analysis->y2, tube.truth.rows.value(QStringLiteral("centerRow")), 2) << "seed " << seed;

        const Patch* patch = tube.analysis->getPatch(Patch::LUMOGEN);
        ASSERT_NE(patch, nullptr);
        EXPECT_EQ(patch->getFirstCol(), closure - 935);
        EXPECT_EQ(patch->getFirstRow(), tube.analysis->y2 - 35);
        EXPECT_EQ(patch->getWidth(), 71);
        EXPECT_EQ(patch->getHeight(), 71);
        EXPECT_EQ(step.patchColEnd - step.patchColStart, 71);
        EXPECT_EQ(step.patchRowEnd - step.patchRowStart, 71);
        // The patch lies on the tube: its green is the tube's, a little less away from the centre.
        const Rgb colour = tube.truth.bands.at(0).colour;
        EXPECT_GT(patch->getMeanG(), 0.85 * colour.g) << "seed " << seed;
        EXPECT_LT(patch->getMeanG(), 1.02 * colour.g) << "seed " << seed;
        EXPECT_NEAR(patch->getMeanR() / patch->getMeanG(), colour.r / colour.g, 0.03);
    }
}

TEST(LumogenAnalyzer, ClosureAt2450PlacesThePatchFrom1515)
{
    ReferenceTube tube(3);
    tube.profileWithClosureAt(2450);
    LumogenAnalyzer step(tube.analysis.get());
    ASSERT_EQ(step.start(), Analyzer::DONE);
    EXPECT_EQ(tube.interfaces.closure.get(), 2450.0);
    EXPECT_EQ(tube.analysis->x2, 1550);
    EXPECT_EQ(step.patchColStart, 1515);
    EXPECT_EQ(step.patchColEnd, 1586);
    EXPECT_EQ(step.patchRowStart, tube.analysis->y2 - 35);
    EXPECT_TRUE(tube.debug.has(QStringLiteral("Donzo")));
}

TEST(LumogenAnalyzer, WeakTubeGoesOnAndTooWeakTubeKeepsTheCentreRow)
{
    struct Case {
        double exposure;  // the tube's R + G at its centre is 3400 x exposure
        bool proceeds;
    };
    for (const Case c : {Case{0.25, true}, Case{0.19, false}}) {
        ReferenceTube tube(5, c.exposure);
        tube.profileWithClosureAt(2450);
        tube.analysis->y2 = 77;
        LumogenAnalyzer step(tube.analysis.get());
        ASSERT_EQ(step.start(), Analyzer::DONE);
        EXPECT_TRUE(tube.debug.has(QStringLiteral(" Weak Lumogen...")));
        EXPECT_EQ(tube.debug.has(QStringLiteral("Proceeding...")), c.proceeds);
        EXPECT_EQ(tube.debug.has(QStringLiteral("Too weak.  Exiting")), !c.proceeds);
        if (c.proceeds)
            EXPECT_NEAR(tube.analysis->y2, tube.truth.rows.value(QStringLiteral("centerRow")), 2);
        else
            EXPECT_EQ(tube.analysis->y2, 77);
        EXPECT_EQ(step.patchRowStart, tube.analysis->y2 - 35);
    }
}

TEST(LumogenAnalyzer, NoClosureEndsTheStepWithoutReadingOutsideTheImage)
{
    // Column 2000 the brightest from there on: nothing later exceeds it.
    ReferenceTube tube(4);
    tube.analysis->rpgProfile.assign(2592, 1000.0);
    tube.analysis->rpgProfile[2000] = 3000.0;
    tube.analysis->x2 = 12;
    LumogenAnalyzer step(tube.analysis.get());
    EXPECT_FALSE(step.findClosure());
    EXPECT_EQ(step.start(), Analyzer::FAILED);
    EXPECT_FALSE(tube.interfaces.closure.valid());
    EXPECT_EQ(tube.analysis->x2, 12);
    EXPECT_EQ(tube.analysis->getPatch(Patch::LUMOGEN), nullptr);
    EXPECT_FALSE(tube.debug.has(QStringLiteral("Donzo")));
}

TEST(LumogenAnalyzer, ProfileNotReachingColumn2000IsTheStepsFailure)
{
    for (size_t length : {size_t(0), size_t(2000)}) {
        ReferenceTube tube(6);
        tube.analysis->rpgProfile.assign(length, 1000.0);
        LumogenAnalyzer step(tube.analysis.get());
        EXPECT_EQ(step.start(), Analyzer::FAILED) << length;
        EXPECT_TRUE(tube.debug.has(QStringLiteral("Lumogen try-catch Error!")));
        EXPECT_EQ(tube.analysis->getPatch(Patch::LUMOGEN), nullptr);
    }
}
