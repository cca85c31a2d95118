// The post-analysis image checks on rendered spun tubes with finders placed on the rendered boundaries.
#include "DebugCapture.h"

#include "cbc/OxelResultSet.h"
#include "ifinder/BoxOInterfaces.h"
#include "ifinder/ErrorCheck.h"
#include "ifinder/FullAnalysis.h"
#include "ifinder/ImageEnvironment.h"
#include "ifinder/Interface.h"
#include "ifinder/interfaces/ControlLm.h"
#include "ifinder/interfaces/FloatTop.h"
#include "ifinder/interfaces/GransLm.h"
#include "ifinder/interfaces/LmPlt.h"
#include "ifinder/interfaces/PltControl.h"
#include "ifinder/interfaces/PltPlasma.h"
#include "ifinder/interfaces/RbcGrans.h"
#include "ifinder/RawImage.h"
#include "images/SceneRenderer.h"
#include "images/SpunTubeScene.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <new>

namespace {

// A colour painted over columns [first, last) of the tube's rows, in 2 x 2 blocks of which
// `share` of 6 are painted (6 paints every block); a fading paint rises from the tube's own colour
// at `first` to the full colour at `last`.
struct Paint {
    int first;
    int last;
    Rgb colour;
    int share = 6;
    bool fading = false;
};

// A spun tube with paints laid over its layers, brightest at the centre row as the tube is.
class PaintedTube : public SpunTubeScene {
public:
    using SpunTubeScene::SpunTubeScene;
    Rgb colourAt(int row, int col) const override
    {
        if (row >= tubeTop && row <= tubeBottom)
            for (const Paint& paint : paints) {
                const unsigned block = unsigned(row / 2) * 7919u + unsigned(col / 2) * 104729u;
                if (col >= paint.first && col < paint.last && int((block >> 3) % 6) < paint.share) {
                    const double gain = rowGain(row);
                    const double w = paint.fading ? double(col - paint.first) / (paint.last - paint.first) : 1.0;
                    const Rgb own = columnColour(col);
                    return Rgb{(own.r * (1 - w) + paint.colour.r * w) * gain, (own.g * (1 - w) + paint.colour.g * w) * gain,
                               (own.b * (1 - w) + paint.colour.b * w) * gain};
                }
            }
        return SpunTubeScene::colourAt(row, col);
    }
    QList<Paint> paints;
};

// A finder that found the boundary at `column` on every chunk, its window `half` columns either
// side.
void place(Interface& finder, int column, int half = 10)
{
    finder.slidingChunks = false;
    finder.centerRowOffset = Interface::DEFAULT_CENTER_ROW_OFFSET;
    finder.found = true;
    finder.position = column;
    finder.chunkRows = 10;
    finder.chunkPositions.assign(7, double(column));
    finder.windowStart = short(column - half);
    finder.windowEnd = short(column + half);
}

// The tube rendered, analysed up to the error check: its record and the analysis's finders on the
// rendered boundaries of a human tube or, without a rendered control band, of a porcine control
// tube whose control band is empty. A human tube's two granulocyte places hold one finder, as the
// interface search leaves them.
struct CheckedTube {
    CheckedTube(const PaintedTube& scene, const SpunTubeParams& p, int tubeType, double noise = 2.0)
        : frame(2592, 200, 850, 0, environment)
    {
        RenderOptions options;
        options.firstRow = 850;
        options.noiseSigma = noise;
        truth = SceneRenderer::render(scene, options, frame);
        analysis = std::make_unique<FullAnalysis>(&frame, interfaces, results, environment);
        if (tubeType != BoxOInterfaces::PORCINE)
            analysis->topOfGrans = analysis->bottomOfLms;
        floatTop = analysis->floatTop.get();
        pltPlasma = analysis->pltPlasma.get();
        pltControl = analysis->pltControl.get();
        lmPlt = analysis->lmPlt.get();
        controlLm = analysis->controlLm.get();
        bottomOfLms = analysis->bottomOfLms.get();
        topOfGrans = analysis->topOfGrans.get();
        rbcGrans = analysis->rbcGrans.get();
        interfaces.tubeType = tubeType;
        interfaces.tubeTop.set(scene.tubeTop);
        interfaces.tubeBottom.set(scene.tubeBottom);
        interfaces.centerRow.set(int(scene.centerRow()));
        interfaces.buffyCenterRow.set(int(scene.centerRow()));
        interfaces.closure.set(p.closure);
        interfaces.meniscus.set(p.meniscus);
        for (int i = 0; i < 4; ++i) {
            TubeInterface* lines[] = {&interfaces.fillLine1, &interfaces.fillLine2, &interfaces.fillLine3,
                                      &interfaces.fillLine4};
            lines[i]->set(p.fillLineEdge(i + 1));
        }
        interfaces.floatTop.set(p.floatTop);
        interfaces.floatBottom.set(p.floatBottom());
        interfaces.pltPlasma.set(p.plateletsStart());
        interfaces.bottomOfLms.set(p.granulocytesStart());
        interfaces.topOfGrans.set(p.granulocytesStart());
        interfaces.rbcGrans.set(p.redCellsStart());
        place(*floatTop, p.floatTop);
        place(*pltPlasma, p.plateletsStart());
        place(*bottomOfLms, p.granulocytesStart());
        place(*topOfGrans, p.granulocytesStart());
        place(*rbcGrans, p.redCellsStart());
        if (tubeType == BoxOInterfaces::PORCINE) {
            interfaces.controlLm.set(p.lymphMonosStart());
            interfaces.pltControl.set(p.lymphMonosStart());
            place(*controlLm, p.lymphMonosStart());
            place(*pltControl, p.lymphMonosStart());
        } else {
            interfaces.lmPlt.set(p.lymphMonosStart());
            place(*lmPlt, p.lymphMonosStart());
        }
        analysis->setUpScans();
        analysis->platsLoc = short(p.plateletsStart() + p.platelets / 2);
    }

    bool hasError(OxelResultSet::errors id) const { return results.getError(id)->active(); }

    DebugCapture debug;
    ImageEnvironment environment{44.75};
    BoxOInterfaces interfaces;
    OxelResultSet results{QStringLiteral("sample")};
    RawImage frame;
    SceneTruth truth;
    std::unique_ptr<FullAnalysis> analysis;
    Interface* floatTop = nullptr;
    Interface* pltPlasma = nullptr;
    Interface* pltControl = nullptr;
    Interface* lmPlt = nullptr;
    Interface* controlLm = nullptr;
    Interface* bottomOfLms = nullptr;
    Interface* topOfGrans = nullptr;
    Interface* rbcGrans = nullptr;
};

PaintedTube paintedTube(const SpunTubeParams& p, QList<Paint> paints = {})
{
    PaintedTube scene(p);
    scene.paints = std::move(paints);
    return scene;
}

// A step whose blood count fails.
class FailingCount : public ErrorCheck {
public:
    using ErrorCheck::ErrorCheck;

protected:
    void runCount() override { throw std::bad_alloc(); }
};

}  // namespace

TEST(ErrorCheck, CleanDrawnTubesPassEveryCheckAndAreCounted)
{
    for (quint32 seed = 1; seed <= 8; ++seed) {
        const SpunTubeParams p = SpunTubeParams::draw(seed);
        for (int type : {int(BoxOInterfaces::HUMAN_BLOOD), int(BoxOInterfaces::PORCINE)}) {
            CheckedTube tube(paintedTube(p), p, type, p.noiseSigma);
            ErrorCheck check(tube.analysis.get());
            ASSERT_EQ(check.start(), Analyzer::DONE) << "seed " << seed << " type " << type;
            EXPECT_TRUE(tube.debug.has(QStringLiteral("The Lms are not Speckled"))) << seed;
            EXPECT_TRUE(tube.debug.has(QStringLiteral("Platelet Diffusion is good"))) << seed;
            EXPECT_FALSE(tube.hasError(OxelResultSet::BAD_LM_SIGNATURE)) << seed;
            EXPECT_FALSE(tube.hasError(OxelResultSet::JUNK_ON_FLOAT)) << seed;
            EXPECT_FALSE(tube.hasError(OxelResultSet::PLATELETS_ON_FLOAT_TOP)) << seed;
            EXPECT_EQ(tube.interfaces.pltPlasma.get(), p.plateletsStart());
            EXPECT_EQ(tube.interfaces.lmPlt.valid(), type == BoxOInterfaces::HUMAN_BLOOD);
            EXPECT_TRUE(tube.debug.has(QStringLiteral("===== DONE CBC")));
            EXPECT_GT(tube.results.getResult(OxelResultSet::HCT)->get(), 0.0) << seed;
        }
    }
}

TEST(ErrorCheck, LymphMonoSignatureRaises44ByCriticalValueAndBandLength)
{
    // The typical tube's platelets and granulocytes give a critical value of about
    // (2000 + 3600 - 2 x L) / 2 for the band's red^2 / green L.
    struct Case {
        Rgb lymphMono;
        int bandLength;  // "Bottom of Lms" less "Lm Plt" as the finders found them
        bool error;
    };
    const Case cases[] = {
        {Rgb{900, 1200, 1300}, 35, false},   // critical value about 2000
        {Rgb{2400, 2000, 1300}, 35, true},   // about -80, a long band
        {Rgb{2400, 2000, 1300}, 7, false},   // about -80, a band of 7 columns
        {Rgb{2600, 2000, 1300}, 7, true},    // about -390, below -130
    };
    for (const Case& c : cases) {
        SpunTubeParams p = SpunTubeParams::typical();
        p.lymphMono = c.lymphMono;
        CheckedTube tube(paintedTube(p), p, BoxOInterfaces::HUMAN_BLOOD);
        tube.bottomOfLms->position = tube.lmPlt->position + c.bandLength;
        ErrorCheck check(tube.analysis.get());
        ASSERT_EQ(check.start(), Analyzer::DONE);
        EXPECT_EQ(tube.hasError(OxelResultSet::BAD_LM_SIGNATURE), c.error) << c.lymphMono.r << " " << c.bandLength;
        EXPECT_EQ(tube.debug.has(QStringLiteral("Lymph/Mono signature is bad")), c.error);
    }
}

TEST(ErrorCheck, SpeckledLymphMonosMoveTheirBoundariesOnlyWhenTheRatioMinimumLiesAbove)
{
    const SpunTubeParams p = SpunTubeParams::typical();
    const Paint speckles{p.lymphMonosStart() + 3, p.granulocytesStart() - 3, Rgb{250, 250, 250}, 2};
    const int s = (p.lymphMonosStart() + p.granulocytesStart()) / 2;
    struct Case {
        int tubeType;
        double scanAtS;  // the scan is 1000 elsewhere
        bool moves;
    };
    const Case cases[] = {{BoxOInterfaces::HUMAN_BLOOD, 0.0, true},
                          {BoxOInterfaces::HUMAN_BLOOD, 5000.0, false},
                          {BoxOInterfaces::PORCINE, 0.0, false}};
    for (const Case& c : cases) {
        CheckedTube tube(paintedTube(p, {speckles}), p, c.tubeType);
        tube.analysis->scan.assign(tube.analysis->scan.size(), 1000.0);
        tube.analysis->scan[size_t(s)] = c.scanAtS;
        ErrorCheck check(tube.analysis.get());
        ASSERT_EQ(check.start(), Analyzer::DONE);
        EXPECT_TRUE(tube.debug.has(QStringLiteral("The Lms are Speckled")));
        EXPECT_TRUE(check.fixTopOfGrans && check.fixLmPlt);
        // A dip at s: the ratios over (3, 7) are highest from s - 7 (the dip only ahead) and lowest
        // from s + 1 (the dip only behind).
        EXPECT_EQ(tube.interfaces.topOfGrans.get(), c.moves ? s + 1 : p.granulocytesStart());
        if (c.tubeType == BoxOInterfaces::HUMAN_BLOOD) {
            EXPECT_EQ(tube.interfaces.lmPlt.get(), c.moves ? s - 7 : p.lymphMonosStart());
        }
        EXPECT_EQ(tube.debug.has(QStringLiteral("Tube is PORCINE.  Not correcting speckling.")),
                  c.tubeType == BoxOInterfaces::PORCINE);
        EXPECT_EQ(tube.debug.has(QStringLiteral("LMs were speckled but minLoc < maxLoc")), !c.moves &&
                  c.tubeType == BoxOInterfaces::HUMAN_BLOOD);
    }
}

TEST(ErrorCheck, PlateletsDiffusedIntoThePlasmaMovePltPlasmaToWhereTheyEnd)
{
    // The ratios are searched from 50 columns past the float top on.
    SpunTubeParams p = SpunTubeParams::typical();
    p.plasmaOnFloat = 95;
    const int diffusionStart = p.plateletsStart() - 30;
    // Platelets thinning out toward the plasma.
    const Paint diffused{diffusionStart, p.plateletsStart(), Rgb{1700, 1500, 1100}, 6, true};
    CheckedTube tube(paintedTube(p, {diffused}), p, BoxOInterfaces::HUMAN_BLOOD, 0.0);
    ErrorCheck check(tube.analysis.get());
    ASSERT_EQ(check.start(), Analyzer::DONE);
    EXPECT_TRUE(tube.debug.has(QStringLiteral("Platelet Diffusion is bad")));
    EXPECT_GE(tube.interfaces.pltPlasma.get(), diffusionStart);
    EXPECT_LE(tube.interfaces.pltPlasma.get(), diffusionStart + 15);
    const Patch* plasma = tube.analysis->getPatch(Patch::PLATELET_DIFFUSION);
    ASSERT_NE(plasma, nullptr);
    EXPECT_EQ(plasma->getFirstCol(), p.plateletsStart() - 11);
    EXPECT_EQ(plasma->getWidth(), 10);
    EXPECT_EQ(plasma->getHeight(), 61);
}

TEST(ErrorCheck, JunkOnTheFloatAsLongAsThePlateletBandRaises81)
{
    const SpunTubeParams p = SpunTubeParams::typical();  // 80 columns beside the float, 45 of platelets
    for (const auto& [width, error] : {std::pair{50, true}, std::pair{36, false}}) {
        const Paint junk{p.floatTop + 14, p.floatTop + 14 + width, p.platelet};
        CheckedTube tube(paintedTube(p, {junk}), p, BoxOInterfaces::HUMAN_BLOOD);
        ErrorCheck check(tube.analysis.get());
        ASSERT_EQ(check.start(), Analyzer::DONE);
        EXPECT_EQ(tube.hasError(OxelResultSet::JUNK_ON_FLOAT), error) << width;
        EXPECT_EQ(tube.debug.has(QStringLiteral(" --- *** Junk Found on the Float *** ---")), error);
    }
}

TEST(ErrorCheck, PlateletsOnTheFloatTopOfAControlTubeMovePltPlasmaAndRaise80WhenMany)
{
    const SpunTubeParams p = SpunTubeParams::typical();
    const Rgb platelets{2200, 1800, 1600};
    const double tubeRows = 135 - 10;  // tube bottom less tube top less 10
    struct Case {
        int tubeType;
        int paintedColumns;
        bool error;
    };
    // Over 125 rows a column pair holds about 63 blocks: 4 columns are about 126 blocks, below
    // 316; 100 columns far above the platelet band's 45 x 135 / 4 blocks.
    const Case cases[] = {{BoxOInterfaces::PORCINE, 4, false},
                          {BoxOInterfaces::PORCINE, 100, true},
                          {BoxOInterfaces::HUMAN_BLOOD, 100, false}};
    for (const Case& c : cases) {
        const Paint onFloat{p.floatTop - c.paintedColumns, p.floatTop, platelets};
        CheckedTube tube(paintedTube(p, {onFloat}), p, c.tubeType);
        tube.floatTop->windowStart = short(p.floatTop - 100);
        tube.floatTop->windowEnd = short(p.floatTop + 4);
        ErrorCheck check(tube.analysis.get());
        ASSERT_EQ(check.start(), Analyzer::DONE);
        EXPECT_EQ(tube.hasError(OxelResultSet::PLATELETS_ON_FLOAT_TOP), c.error) << c.paintedColumns;
        const double moved = p.plateletsStart() - tube.interfaces.pltPlasma.get();
        if (c.tubeType == BoxOInterfaces::PORCINE) {
            // Four pixels a block, spread over the tube's rows.
            EXPECT_GT(moved, 4.0 * (c.paintedColumns / 2) * 40 / tubeRows) << c.paintedColumns;
            EXPECT_LT(moved, 4.0 * (c.paintedColumns / 2 + 2) * 64 / tubeRows) << c.paintedColumns;
        } else {
            EXPECT_EQ(moved, 0.0);
            EXPECT_FALSE(tube.debug.has(QStringLiteral("Checking for Platelets on the Float Top")));
        }
    }
}

TEST(ErrorCheck, UnfoundPlateletBoundarySkipsItsChecksButNotTheJunkCheck)
{
    const SpunTubeParams p = SpunTubeParams::typical();
    CheckedTube tube(paintedTube(p), p, BoxOInterfaces::HUMAN_BLOOD);
    tube.interfaces.pltPlasma.init();
    ErrorCheck check(tube.analysis.get());
    ASSERT_EQ(check.start(), Analyzer::DONE);
    EXPECT_TRUE(tube.debug.has(QStringLiteral("super->interfaces.pltPlasma.get() = -1, CANNOT check float")));
    EXPECT_TRUE(tube.debug.has(QStringLiteral("super->interfaces.pltPlasma.get() = -1, CANNOT check Platelet")));
    EXPECT_EQ(tube.analysis->getPatch(Patch::PLATELET_DIFFUSION), nullptr);
    EXPECT_TRUE(tube.debug.has(QStringLiteral("Num float side junk / min Lenght")));
}

TEST(ErrorCheck, BoundsOutsideTheImageEndTheStepWithoutTheCount)
{
    const SpunTubeParams p = SpunTubeParams::typical();
    struct Case {
        const char* what;
        int tubeType;
        std::function<void(CheckedTube&)> spoil;
    };
    const Case cases[] = {
        {"speckle walk past the last column", BoxOInterfaces::HUMAN_BLOOD,
         [](CheckedTube& t) { t.bottomOfLms->chunkPositions.assign(7, 2700.0); }},
        {"band colour before column 0", BoxOInterfaces::HUMAN_BLOOD,
         [](CheckedTube& t) {
             t.pltPlasma->chunkPositions.assign(7, -30.0);
             t.pltPlasma->position = -30.0;
         }},
        {"empty column window of the speckle correction", BoxOInterfaces::HUMAN_BLOOD,
         [](CheckedTube& t) { t.bottomOfLms->windowEnd = t.lmPlt->windowStart; }},
        {"platelet location past the scan", BoxOInterfaces::HUMAN_BLOOD,
         [](CheckedTube& t) { t.analysis->platsLoc = 3000; }},
        {"float top window past the last column", BoxOInterfaces::PORCINE,
         [](CheckedTube& t) { t.floatTop->windowEnd = 2600; }},
        {"float rows past the last row", BoxOInterfaces::PORCINE,
         [](CheckedTube& t) { t.interfaces.tubeBottom.set(260); }},
    };
    for (const Case& c : cases) {
        // Speckles make the speckle correction run.
        const Paint speckles{p.lymphMonosStart() + 3, p.granulocytesStart() - 3, Rgb{250, 250, 250}, 2};
        CheckedTube tube(paintedTube(p, {speckles}), p, c.tubeType);
        c.spoil(tube);
        ErrorCheck check(tube.analysis.get());
        EXPECT_EQ(check.start(), Analyzer::FAILED) << c.what;
        EXPECT_FALSE(tube.debug.has(QStringLiteral("===== DONE CBC"))) << c.what;
        EXPECT_EQ(tube.results.getResult(OxelResultSet::HCT)->get(), -1.0) << c.what;
    }
}

TEST(ErrorCheck, FailingCountEndsTheStepWithItsErrorCode)
{
    const SpunTubeParams p = SpunTubeParams::typical();
    CheckedTube tube(paintedTube(p), p, BoxOInterfaces::HUMAN_BLOOD);
    FailingCount check(tube.analysis.get());
    EXPECT_EQ(check.start(), Analyzer::FAILED);
    EXPECT_TRUE(tube.debug.has(QStringLiteral("Lymph/Mono signature is good")));
    EXPECT_FALSE(tube.debug.has(QStringLiteral("===== DONE CBC")));
}
