// The tube check on whole frames of each class: outcome, road, windows and rows it leaves.
#include "SyntheticTubes.h"
#include "RodAnalysis.h"

#include "ifinder/Interface.h"
#include "ifinder/TubeCheck.h"
#include "ifinder/interfaces/CenterLine.h"
#include "ifinder/interfaces/FillLineEdges.h"
#include "ifinder/interfaces/FloatBottom.h"
#include "ifinder/interfaces/FloatTop.h"
#include "ifinder/interfaces/PltPlasma.h"
#include "ifinder/interfaces/RbcGrans.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace SyntheticTubes;

namespace {

// The tube of the spun layout with whole blood in place of the layers: no dark float run
// before column 1993, red outweighing green, the closure at 2390.
TubeLayout unspunLayout()
{
    TubeLayout layout;
    layout.bands = {{0, {150, 150, 150}}, {200, {1800, 700, 400}}, {2200, {500, 550, 300}},
                    {2300, {1800, 700, 400}}, {2390, {3000, 3900, 3000}}};
    return layout;
}

// Plasma over 1200 columns of the test's stretch, the float and blood near the closure.
TubeLayout floatNotDescendedLayout()
{
    TubeLayout layout;
    layout.bands = {{0, {150, 150, 150}}, {200, {2300, 2700, 1200}}, {2000, {500, 550, 300}},
                    {2100, {1800, 700, 400}}, {2390, {3000, 3900, 3000}}};
    return layout;
}

// The whole width one green-dominated colour: no contrast along the tube.
TubeLayout referenceTubeLayout()
{
    TubeLayout layout;
    layout.bands = {{0, {1200, 3900, 1000}}};
    return layout;
}

// A dim, nearly even rotor: rows rise a little along the columns, nothing crosses the tube.
TubeLayout emptyRotorLayout()
{
    TubeLayout layout;
    layout.tubeTop = 0;
    layout.tubeBottom = 199;
    layout.shadeDrop = 0;
    for (int c = 0; c < 2592; c += 8) {
        const double v = 150 + c * 0.03;
        layout.bands.push_back({c, {v, v, v}});
    }
    return layout;
}

QString trace(FullAnalysis& analysis)
{
    analysis.traceStream.flush();
    return analysis.trace;
}

TEST(TubeCheckClasses, SpunTubeIsAcceptedAfterThreeStepsWithItsWindowsPlaced)
{
    const SpunTube spun;
    TubeAnalysis tube(spun.layout());
    FullAnalysis& a = *tube.analysis;
    EXPECT_EQ(a.tubeCheck->start(), TubeCheck::SPUN);
    EXPECT_EQ(trace(a), QStringLiteral("FIND_CENTERLINE,VERIFY_SPUN_TUBE_PROFILE,"));
    EXPECT_NEAR(a.interfaces.centerRow.get(), 100, 2);
    EXPECT_NEAR(a.interfaces.tubeTop.get(), 33, 2);
    EXPECT_NEAR(a.interfaces.tubeBottom.get(), 167, 2);
    EXPECT_EQ(a.rpgProfile.size(), 2592u);
    // The fill-line windows hold the falling and the rising edge of each rendered line.
    const int end1 = spun.fillLine1 + spun.fillLineWidth;
    const int end2 = spun.fillLine2 + spun.fillLineWidth;
    EXPECT_LE(a.topRisingFillLine->windowStart, end1);
    EXPECT_GE(a.topRisingFillLine->windowEnd, end1);
    EXPECT_LE(a.bottomRisingFillLine->windowStart, end2);
    EXPECT_GE(a.bottomRisingFillLine->windowEnd, end2);
    EXPECT_EQ(a.topFallingFillLine->windowEnd, a.topRisingFillLine->windowStart);
    EXPECT_EQ(a.bottomFallingFillLine->windowEnd, a.bottomRisingFillLine->windowStart);
    EXPECT_GT(a.topRisingFillLine->windowStart, spun.fillLine1);
    EXPECT_GT(a.bottomRisingFillLine->windowStart, spun.fillLine2);
    // Float top, platelet and red-cell windows lie around their boundaries.
    EXPECT_LE(a.floatTop->windowStart, spun.floatTop);
    EXPECT_GE(a.floatTop->windowEnd, spun.floatTop);
    EXPECT_LE(a.pltPlasma->windowStart, spun.platelets);
    EXPECT_GE(a.pltPlasma->windowEnd, spun.platelets);
    EXPECT_LE(a.rbcGrans->windowStart, spun.redOnFloat);
    EXPECT_GE(a.rbcGrans->windowEnd, spun.redOnFloat);
    EXPECT_EQ(a.floatBottom->windowEnd - a.floatBottom->windowStart, 100);
    EXPECT_EQ(a.tubeCheck->fillSearchStart, a.floatBottom->windowStart - 835);
    EXPECT_TRUE(tube.debug.has(QStringLiteral("Fill lines search window set!")));
}

TEST(TubeCheckClasses, EveryClassTakesItsRoadToItsOutcome)
{
    const struct {
        const char* name;
        TubeLayout layout;
        int outcome;
        const char* trace;
    } cases[] = {
        {"empty rotor", emptyRotorLayout(), TubeCheck::NO_TUBE, "FIND_CENTERLINE,FIND_TUBE_TOP,IS_IT_CALROD,IS_THERE_A_TUBE,"},
        {"unspun tube", unspunLayout(), TubeCheck::UNSPUN,
         "FIND_CENTERLINE,VERIFY_SPUN_TUBE_PROFILE,IS_IT_LUMOGEN,IS_IT_CALROD,IS_THERE_A_TUBE,"},
        {"float not descended", floatNotDescendedLayout(), TubeCheck::FLOAT_NOT_DESCENDED,
         "FIND_CENTERLINE,VERIFY_SPUN_TUBE_PROFILE,IS_IT_LUMOGEN,IS_IT_CALROD,IS_THERE_A_TUBE,"},
        {"reference tube", referenceTubeLayout(), TubeCheck::LUMOGEN, "FIND_CENTERLINE,VERIFY_SPUN_TUBE_PROFILE,IS_IT_LUMOGEN,"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TubeAnalysis tube(c.layout);
        EXPECT_EQ(tube.analysis->tubeCheck->start(), c.outcome);
        EXPECT_EQ(trace(*tube.analysis), QLatin1String(c.trace));
    }
}

TEST(TubeCheckClasses, UnspunTubeRecordsItsClosure)
{
    TubeAnalysis tube(unspunLayout());
    EXPECT_EQ(tube.analysis->tubeCheck->start(), TubeCheck::UNSPUN);
    EXPECT_NEAR(tube.analysis->interfaces.closure.get(), 2390, 2);
    EXPECT_NEAR(tube.analysis->interfaces.centerRow.get(), 100, 2);
}

TEST(TubeCheckClasses, CalibrationRodIsRecognised)
{
    QuietDebug quiet;
    CalrodAnalyzerTestAccess::resetErrorRecord();
    CalRodScene scene;
    RodAnalysis rod(scene);
    EXPECT_EQ(rod.analysis->tubeCheck->start(), TubeCheck::CALROD);
    EXPECT_TRUE(trace(*rod.analysis).endsWith(QLatin1String("IS_IT_CALROD,")));
}

TEST(TubeCheckClasses, RandomSpunTubesAllClassifySpun)
{
    std::mt19937 rng(20140311);
    for (int i = 0; i < 50; ++i) {
        const SpunTube spun = SpunTube::random(rng);
        TubeLayout layout = spun.layout();
        // Sensor noise on a background well above black, where the demosaic's ratios stay sane.
        layout.background = {250, 250, 250};
        layout.noiseSigma = 10;
        layout.seed = quint32(i + 1);
        TubeAnalysis tube(layout);
        FullAnalysis& a = *tube.analysis;
        ASSERT_EQ(a.tubeCheck->start(), TubeCheck::SPUN) << "tube " << i;
        EXPECT_NEAR(a.interfaces.centerRow.get(), 100, 2) << "tube " << i;
        const int end2 = spun.fillLine2 + spun.fillLineWidth;
        EXPECT_LE(a.bottomRisingFillLine->windowStart, end2) << "tube " << i;
        EXPECT_GE(a.bottomRisingFillLine->windowEnd, end2) << "tube " << i;
    }
}

}  // namespace
