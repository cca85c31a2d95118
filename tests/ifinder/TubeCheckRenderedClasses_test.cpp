// The tube check on the renderer's classes, as the simulated camera shows them in the rotor.
#include "DebugCapture.h"

#include "cbc/OxelResultSet.h"
#include "ifinder/BoxOInterfaces.h"
#include "ifinder/FullAnalysis.h"
#include "ifinder/ImageEnvironment.h"
#include "ifinder/RawImage.h"
#include "ifinder/TubeCheck.h"
#include "scene/SceneClasses.h"
#include "support/DrawnSeeds.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// One frame of a renderer class in the tube window, analysed from its construction on.
struct RenderedTube {
    // The frame is built in the initialiser list, before the body runs, and the analysis is
    // created only after render() has drawn into it, so the analysis sees the drawn frame.
    RenderedTube(const QString& className, quint32 seed) : frame(2592, 200, 850, 0, environment)
    {
        const SceneClasses classes = SceneClasses::standard();
        const SceneClasses::Tube* tube = classes.tube(className);
        // An unknown class name records a failure but leaves the frame undrawn and still analysed,
        // so the loop over cases carries on and reports the name.
        EXPECT_NE(tube, nullptr) << className.toStdString();
        if (tube)
            tube->render(seed, frame);
        analysis = std::make_unique<FullAnalysis>(&frame, interfaces, results, environment);
    }

    DebugCapture debug;
    // Members are initialised in declaration order, so the environment exists before the frame's
    // initialiser reads it; it must stay declared above the frame.
    ImageEnvironment environment{44.75};
    BoxOInterfaces interfaces;
    OxelResultSet results{QStringLiteral("sample")};
    RawImage frame;
    // Held by pointer because it can only be made once the frame has been rendered in the
    // constructor body.
    std::unique_ptr<FullAnalysis> analysis;
};

}  // namespace

// Six classes with three seeds each give eighteen frames; each expects start() to return that
// class's outcome, and the failure message names the class and the seed.
TEST(TubeCheckRenderedClasses, EachClassGivesItsOutcomeOverSeveralDraws)
{
    struct Case { const char* name; int outcome; };
    const Case cases[] = {{"empty_rotor", TubeCheck::NO_TUBE},          {"unspun_tube", TubeCheck::UNSPUN},
                          {"float_not_descended", TubeCheck::FLOAT_NOT_DESCENDED},
                          {"spun_tube", TubeCheck::SPUN},              {"reference_tube", TubeCheck::LUMOGEN},
                          {"cal_rod", TubeCheck::CALROD}};
    for (const Case& c : cases)
        for (quint32 seed : {1u, 2u, 3u}) {
            RenderedTube tube(QLatin1String(c.name), seed);
            EXPECT_EQ(tube.analysis->tubeCheck->start(), c.outcome) << c.name << " seed " << seed;
        }
}

TEST(TubeCheckRenderedClasses, FiftyDrawnSpunTubesAreAllSpun)
{
    // Every seed drawnSeeds yields must give SPUN; the seed is streamed into the failure message
    // so a failing draw can be rendered again.
    for (quint32 seed : drawnSeeds(100, 50)) {
        RenderedTube tube(QStringLiteral("spun_tube"), seed);
        EXPECT_EQ(tube.analysis->tubeCheck->start(), TubeCheck::SPUN) << "seed " << seed;
    }
}
