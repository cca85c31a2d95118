// The whole analysis on many drawn spun human and porcine tubes against the count of their rendered boundaries.
#include "MeniscusRule.h"
#include "RodAnalysis.h"

#include "PoolTask.h"
#include "cbc/Cbc.h"
#include "cbc/OxelResultSet.h"
#include "ifinder/BoxOInterfaces.h"
#include "ifinder/FullAnalysis.h"
#include "ifinder/ImageEnvironment.h"
#include "ifinder/RawImage.h"
#include "images/SceneRenderer.h"
#include "images/SpunTubeParams.h"
#include "images/SpunTubeScene.h"
#include "images/TubeClassScenes.h"
#include "support/DrawnSeeds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>

namespace {

constexpr int RESULTS = 9;
using Count = std::array<double, RESULTS>;
const char* const RESULT_NAMES[RESULTS] = {"HCT", "HGB", "MCHC", "PLT", "WBC", "GRANS", "LYMPHS", "PGRANS", "PLYMPHS"};
// HCT, HGB and MCHC come from the long red-cell and plasma lengths: within 1 % of the truth's.
bool relative(int p)
{
    return p == OxelResultSet::HCT || p == OxelResultSet::HGB || p == OxelResultSet::MCHC;
}

// The interface record of the rendered boundaries: what a perfect search would find. The meniscus is
// where its rule puts the liquid's level: past the plasma's first bright column by the meniscus
// width.
BoxOInterfaces truthRecord(const SceneTruth& truth, const SpunTubeParams& params, bool porcine, double ppm)
{
    BoxOInterfaces record;
    const auto& b = truth.boundaries;
    record.tubeType = porcine ? BoxOInterfaces::PORCINE : BoxOInterfaces::HUMAN_BLOOD;
    record.tubeTop.set(truth.rows.value(QStringLiteral("tubeTop")));
    record.tubeBottom.set(truth.rows.value(QStringLiteral("tubeBottom")));
    record.centerRow.set(truth.rows.value(QStringLiteral("centerRow")));
    record.buffyCenterRow.set(truth.rows.value(QStringLiteral("centerRow")));
    record.closure.set(b.value(QStringLiteral("closure")));
    record.meniscus.set(meniscusRuleColumn(b.value(QStringLiteral("meniscus")), params.layerRamp,
                                           b.value(QStringLiteral("fillLine1")) - 0.5, ppm));
    record.floatTop.set(b.value(QStringLiteral("floatTop")));
    record.floatBottom.set(b.value(QStringLiteral("floatBottom")));
    record.fillLine1.set(b.value(QStringLiteral("fillLine1")));
    record.fillLine2.set(b.value(QStringLiteral("fillLine2")));
    record.fillLine3.set(b.value(QStringLiteral("fillLine3")));
    record.fillLine4.set(b.value(QStringLiteral("fillLine4")));
    record.pltPlasma.set(b.value(QStringLiteral("plateletsPlasma")));
    if (porcine) {
        record.pltControl.set(b.value(QStringLiteral("plateletsControl")));
        record.controlLm.set(b.value(QStringLiteral("controlLymphMonos")));
    } else {
        record.lmPlt.set(b.value(QStringLiteral("lymphMonosPlatelets")));
    }
    record.bottomOfLms.set(b.value(QStringLiteral("gransLymphMonos")));
    record.topOfGrans.set(b.value(QStringLiteral("gransLymphMonos")));
    record.rbcGrans.set(b.value(QStringLiteral("rbcGrans")));
    return record;
}

Count countOf(const BoxOInterfaces& record, double ppm)
{
    CBC cbc(ppm);
    OxelResultSet results(QStringLiteral("truth"));
    results.init();
    cbc.processCBC(results, record);
    Count count{};
    for (int p = 0; p < RESULTS; ++p)
        count[size_t(p)] = results.getResult(OxelResultSet::param(p))->get();
    return count;
}

// Per result, how far the count moves when every boundary of the buffy-coat bands is moved by up
// to 2 columns: the sum over the boundaries of the larger change of a move by -2 or +2.
Count bandTolerance(const BoxOInterfaces& truth, double ppm)
{
    const Count base = countOf(truth, ppm);
    using Field = TubeInterface BoxOInterfaces::*;
    const std::vector<std::vector<Field>> boundaries = {
        {&BoxOInterfaces::pltPlasma},
        {&BoxOInterfaces::lmPlt},
        {&BoxOInterfaces::pltControl},
        {&BoxOInterfaces::controlLm},
        {&BoxOInterfaces::bottomOfLms, &BoxOInterfaces::topOfGrans},
        {&BoxOInterfaces::rbcGrans},
    };
    Count tolerance{};
    for (const auto& fields : boundaries) {
        if (!(truth.*fields.front()).valid())
            continue;
        Count largest{};
        for (double delta : {-2.0, 2.0}) {
            BoxOInterfaces moved = truth;
            for (Field f : fields)
                (moved.*f).set((truth.*f).get() + delta);
            const Count count = countOf(moved, ppm);
            for (int p = 0; p < RESULTS; ++p)
                largest[size_t(p)] = std::max(largest[size_t(p)], std::fabs(count[size_t(p)] - base[size_t(p)]));
        }
        for (int p = 0; p < RESULTS; ++p)
            tolerance[size_t(p)] += largest[size_t(p)];
    }
    return tolerance;
}

// A drawn tube rendered into the tube window as the simulated camera shows it, and analysed.
struct DrawnTube {
    DrawnTube(quint32 seed, bool porcine)
        : params(SpunTubeParams::draw(seed)), frame(2592, 200, 850, 0, environment)
    {
        SpunTubeScene scene = porcine ? porcineTubeScene(params) : SpunTubeScene(params);
        RenderOptions options;
        options.noiseSigma = params.noiseSigma;
        options.seed = seed;
        options.firstRow = frame.getFirstRow();
        options.firstCol = frame.getFirstCol();
        truth = SceneRenderer::render(scene, options, frame);
        analysis = std::make_unique<FullAnalysis>(&frame, interfaces, results, environment);
        FullAnalysis* a = analysis.get();
        code = runOnPool([a] { return a->full(); }).result();
    }

    QuietDebug quiet;
    const SpunTubeParams params;
    ImageEnvironment environment{44.75};
    BoxOInterfaces interfaces;
    OxelResultSet results{QStringLiteral("sample")};
    RawImage frame;
    SceneTruth truth;
    std::unique_ptr<FullAnalysis> analysis;
    int code = -1;
};

// Runs the whole analysis on 60 drawn human and 60 drawn porcine tubes: each must give 0 with its
// tube type; HCT, HGB and MCHC must lie within 1 % of the count of the rendered
// boundaries and the other results within their 2-column band tolerance. Prints the mean and
// worst error of each result.
void analyseDrawnTubes()
{
    // Errors: in percent of the truth's value for HCT, HGB and MCHC, in shares of the band
    // tolerance for the others.
    Count sum{}, worst{}, sumAbsolute{}, worstAbsolute{};
    int counted = 0;
    for (quint32 seed : drawnSeeds(1, 60))
        for (bool porcine : {false, true}) {
            DrawnTube tube(seed, porcine);
            const char* kind = porcine ? "porcine" : "human";
            ASSERT_EQ(tube.code, FullAnalysis::NO_ERROR) << kind << " seed " << seed;
            ASSERT_EQ(tube.interfaces.tubeType, porcine ? int(BoxOInterfaces::PORCINE) : int(BoxOInterfaces::HUMAN_BLOOD))
                << kind << " seed " << seed;
            const BoxOInterfaces truth = truthRecord(tube.truth, tube.params, porcine, tube.environment.ppm);
            const Count expected = countOf(truth, tube.environment.ppm);
            const Count tolerance = bandTolerance(truth, tube.environment.ppm);
            ++counted;
            for (int p = 0; p < RESULTS; ++p) {
                const double found = tube.results.getResult(OxelResultSet::param(p))->get();
                const double error = std::fabs(found - expected[size_t(p)]);
                const double share = relative(p) ? 100.0 * error / std::fabs(expected[size_t(p)])
                                                 : error / std::max(tolerance[size_t(p)], 1e-9);
                sum[size_t(p)] += share;
                worst[size_t(p)] = std::max(worst[size_t(p)], share);
                sumAbsolute[size_t(p)] += error;
                worstAbsolute[size_t(p)] = std::max(worstAbsolute[size_t(p)], error);
                if (relative(p))
                    EXPECT_LE(share, 1.0) << RESULT_NAMES[p] << " " << kind << " seed " << seed << ": " << found
                                          << " against " << expected[size_t(p)];
                else
                    EXPECT_LE(error, tolerance[size_t(p)] + 1e-9)
                        << RESULT_NAMES[p] << " " << kind << " seed " << seed << ": " << found << " against "
                        << expected[size_t(p)] << ", tolerance " << tolerance[size_t(p)];
            }
        }
    std::printf("%d tubes; error: mean / worst (HCT, HGB, MCHC in %% of the truth's count; the others in "
                "units and in shares of the 2-column band tolerance)\n",
                counted);
    for (int p = 0; p < RESULTS; ++p)
        if (relative(p))
            std::printf("  %-8s %.3f %% / %.3f %%\n", RESULT_NAMES[p], sum[size_t(p)] / counted, worst[size_t(p)]);
        else
            std::printf("  %-8s %.4f / %.4f (%.3f / %.3f of tolerance)\n", RESULT_NAMES[p],
                        sumAbsolute[size_t(p)] / counted, worstAbsolute[size_t(p)], sum[size_t(p)] / counted,
                        worst[size_t(p)]);
}

}  // namespace

TEST(FullAnalysisAccuracy, DrawnTubesAreClassifiedAndCountedWithinOnePercentOrTwoColumnsOfTheRenderedBoundaries)
{
    analyseDrawnTubes();
}
