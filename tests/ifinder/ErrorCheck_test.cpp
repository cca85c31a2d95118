// The post-analysis image checks on rendered spun tubes as the analysis's own finders searched them.
#include "DebugCapture.h"

#include "cbc/OxelResultSet.h"
#include "ifinder/BandRows.h"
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
#include "ifinder/TubeCheck.h"
#include "images/SceneRenderer.h"
#include "images/SpunTubeScene.h"
#include "images/TubeClassScenes.h"
#include "support/DrawnSeeds.h"

#include <gtest/gtest.h>

#include <algorithm>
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
    explicit PaintedTube(const SpunTubeScene& scene, QList<Paint> paints = {})
        : SpunTubeScene(scene), paints(std::move(paints))
    {
    }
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

SpunTubeScene sceneOf(const SpunTubeParams& p, bool porcine)
{
    return porcine ? porcineTubeScene(p) : SpunTubeScene(p);
}

// A rendered human or porcine tube, classified and searched by the analysis's own finders: the
// state the error check finds them in. `searched` is the interface record as the search left it.
// With WHOLE_ANALYSIS the tube goes through full() instead, error check and count included.
struct SearchedTube {
    enum Through { SEARCH, WHOLE_ANALYSIS };

    explicit SearchedTube(const PaintedTube& scene, double noise = 2.0, quint32 seed = 1, Through through = SEARCH)
        : frame(2592, 200, 850, 0, environment)
    {
        options.firstRow = 850;
        options.noiseSigma = noise;
        options.seed = seed;
        truth = SceneRenderer::render(scene, options, frame);
        analysis = std::make_unique<FullAnalysis>(&frame, interfaces, results, environment);
        if (through == WHOLE_ANALYSIS) {
            whole = analysis->full();
            return;
        }
        tubeCheck = analysis->tCheck();
        search = analysis->analyze();
        searched = interfaces;
    }

    // Puts `scene`, rendered as the searched tube was, in the analysis's image and takes its scans
    // again: the error check then looks at a picture that the finders did not search, as where a
    // search finds the usual boundaries in an unusual tube.
    void repaint(const Scene& scene)
    {
        RawImage shown(2592, 200, 850, 0, environment);
        SceneRenderer::render(scene, options, shown);
        ASSERT_EQ(analysis->image.put_image(&shown), 1);
        analysis->setUpScans();
    }

    bool hasError(OxelResultSet::errors id) const { return results.getError(id)->active(); }
    bool porcine() const { return interfaces.tubeType == BoxOInterfaces::PORCINE; }

    DebugCapture debug;
    ImageEnvironment environment{44.75};
    BoxOInterfaces interfaces;
    OxelResultSet results{QStringLiteral("sample")};
    RenderOptions options;
    RawImage frame;
    SceneTruth truth;
    std::unique_ptr<FullAnalysis> analysis;
    int tubeCheck = -1;
    int search = -1;
    int whole = -1;
    BoxOInterfaces searched;
};

// Whether the tube was classified as spun and searched to the end as a tube of its kind.
testing::AssertionResult searchedAs(const SearchedTube& tube, bool porcine)
{
    if (tube.tubeCheck != FullAnalysis::ANALYZE || tube.search != FullAnalysis::NO_ERROR || tube.porcine() != porcine)
        return testing::AssertionFailure() << "tube check " << tube.tubeCheck << ", search " << tube.search
                                           << ", tube type " << tube.interfaces.tubeType;
    return testing::AssertionSuccess();
}

// A tube check that classifies every frame with one outcome.
class ScriptedTubeCheck : public TubeCheck {
public:
    ScriptedTubeCheck(FullAnalysis* owner, int outcome) : TubeCheck(owner), outcome(outcome) {}
    int start() override { return outcome; }

private:
    int outcome;
};

// A step whose blood count fails.
class FailingCount : public ErrorCheck {
public:
    using ErrorCheck::ErrorCheck;

protected:
    void runCount() override { throw std::bad_alloc(); }
};

}  // namespace

TEST(ErrorCheck, CleanDrawnTubesThroughTheWholeAnalysisPassEveryCheckAndAreCounted)
{
    for (quint32 seed : drawnSeeds(1, 12)) {
        const SpunTubeParams p = SpunTubeParams::draw(seed);
        for (bool porcine : {false, true}) {
            const SearchedTube tube(PaintedTube(sceneOf(p, porcine)), p.noiseSigma, seed, SearchedTube::WHOLE_ANALYSIS);
            const std::string what = (porcine ? "porcine seed " : "human seed ") + std::to_string(seed);
            ASSERT_EQ(tube.whole, FullAnalysis::NO_ERROR) << what;
            ASSERT_EQ(tube.porcine(), porcine) << what;
            const FullAnalysis& a = *tube.analysis;
            EXPECT_TRUE(tube.debug.has(QStringLiteral("The Lms are not Speckled"))) << what;
            EXPECT_FALSE(a.errorCheck->fixTopOfGrans || a.errorCheck->fixLmPlt) << what;
            EXPECT_TRUE(tube.debug.has(QStringLiteral("Lymph/Mono signature is good"))) << what;
            EXPECT_TRUE(tube.debug.has(QStringLiteral("Platelet Diffusion is good"))) << what;
            EXPECT_FALSE(tube.hasError(OxelResultSet::BAD_LM_SIGNATURE)) << what;
            EXPECT_FALSE(tube.hasError(OxelResultSet::JUNK_ON_FLOAT)) << what;
            EXPECT_FALSE(tube.hasError(OxelResultSet::PLATELETS_ON_FLOAT_TOP)) << what;
            // No check moved a boundary from where its finder put it.
            EXPECT_EQ(tube.interfaces.pltPlasma.get(), a.pltPlasma->position) << what;
            EXPECT_EQ(tube.interfaces.topOfGrans.get(), a.topOfGrans->position) << what;
            EXPECT_EQ(tube.interfaces.lmPlt.valid(), !porcine) << what;
            if (!porcine) {
                EXPECT_EQ(tube.interfaces.lmPlt.get(), a.lmPlt->position) << what;
            }
            EXPECT_TRUE(tube.debug.has(QStringLiteral("===== DONE CBC"))) << what;
            EXPECT_GT(tube.results.getResult(OxelResultSet::HCT)->get(), 0.0) << what;
        }
    }
}

TEST(ErrorCheck, BandsBetweenSearchedFindersWalkTheFindersOwnRowsInsideTheTube)
{
    for (quint32 seed = 0; seed <= 4; ++seed) {
        const SpunTubeParams p = seed == 0 ? SpunTubeParams::typical() : SpunTubeParams::draw(seed);
        for (bool porcine : {false, true}) {
            const SearchedTube tube(PaintedTube(sceneOf(p, porcine)), p.noiseSigma, seed);
            ASSERT_TRUE(searchedAs(tube, porcine)) << seed;
            FullAnalysis& a = *tube.analysis;
            const BoxOInterfaces& record = tube.interfaces;
            const double centre = record.buffyCenterRow.get();
            const int half = int(((record.tubeBottom.get() - record.tubeTop.get()) - 10.0) * 0.5);
            // A finder's first row; one taking a position per row starts half its 10-row band lower.
            auto firstRow = [&](const Interface& f) { return int(centre - half) + (f.slidingChunks ? 5 : 0); };
            Interface& lymphMonosFrom = porcine ? static_cast<Interface&>(*a.controlLm) : *a.lmPlt;
            Interface& plateletsTo = porcine ? static_cast<Interface&>(*a.pltControl) : *a.lmPlt;
            const std::pair<Interface*, Interface*> bands[] = {
                {&lymphMonosFrom, a.bottomOfLms.get()}, {a.pltPlasma.get(), &plateletsTo}, {a.topOfGrans.get(), a.rbcGrans.get()}};
            for (const auto& [first, second] : bands) {
                const std::vector<BandRow> rows = bandRows(*first, *second, centre);
                ASSERT_FALSE(rows.empty()) << seed;
                EXPECT_EQ(rows.front().row, std::max(firstRow(*first), firstRow(*second))) << seed << " " << porcine;
                EXPECT_GE(rows.front().row, record.tubeTop.get()) << seed << " " << porcine;
                EXPECT_LE(rows.back().row, record.tubeBottom.get()) << seed << " " << porcine;
            }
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
    // The finders place such bands elsewhere: they search the typical tube, the check looks at the
    // band in its colour.
    const SpunTubeParams typical = SpunTubeParams::typical();
    for (const Case& c : cases) {
        SpunTubeParams p = typical;
        p.lymphMono = c.lymphMono;
        SearchedTube tube{PaintedTube(sceneOf(typical, false))};
        ASSERT_TRUE(searchedAs(tube, false));
        tube.repaint(SpunTubeScene(p));
        tube.analysis->bottomOfLms->position = tube.analysis->lmPlt->position + c.bandLength;
        ErrorCheck check(tube.analysis.get());
        ASSERT_EQ(check.start(), Analyzer::DONE);
        EXPECT_EQ(tube.hasError(OxelResultSet::BAD_LM_SIGNATURE), c.error) << c.lymphMono.r << " " << c.bandLength;
        EXPECT_EQ(tube.debug.has(QStringLiteral("Lymph/Mono signature is bad")), c.error);
    }
}

TEST(ErrorCheck, SpeckledLymphMonosMoveTheirBoundariesOnlyWhenTheRatioMinimumLiesAbove)
{
    const SpunTubeParams p = SpunTubeParams::typical();
    struct Case {
        bool porcine;
        double scanAtS;  // the scan is 1000 elsewhere
        bool moves;
    };
    const Case cases[] = {{false, 0.0, true}, {false, 5000.0, false}, {true, 0.0, false}};
    for (const Case& c : cases) {
        const SpunTubeScene scene = sceneOf(p, c.porcine);
        const SceneTruth truth = scene.truth();
        const int lymphMonos = truth.boundaries.value(c.porcine ? QStringLiteral("controlLymphMonos")
                                                                 : QStringLiteral("lymphMonosPlatelets"));
        const int granulocytes = truth.boundaries.value(QStringLiteral("gransLymphMonos"));
        const Paint speckles{lymphMonos + 3, granulocytes - 3, Rgb{250, 250, 250}, 1};
        const int s = (lymphMonos + granulocytes) / 2;
        SearchedTube tube{PaintedTube(scene, {speckles})};
        ASSERT_TRUE(searchedAs(tube, c.porcine));
        tube.analysis->scan.assign(tube.analysis->scan.size(), 1000.0);
        tube.analysis->scan[size_t(s)] = c.scanAtS;
        ErrorCheck check(tube.analysis.get());
        ASSERT_EQ(check.start(), Analyzer::DONE);
        EXPECT_TRUE(tube.debug.has(QStringLiteral("The Lms are Speckled"))) << c.porcine;
        EXPECT_TRUE(check.fixTopOfGrans && check.fixLmPlt);
        // A dip at s: the ratios over (3, 7) are highest from s - 7 (the dip only ahead) and lowest
        // from s + 1 (the dip only behind).
        EXPECT_EQ(tube.interfaces.topOfGrans.get(), c.moves ? s + 1 : tube.searched.topOfGrans.get());
        if (!c.porcine) {
            EXPECT_EQ(tube.interfaces.lmPlt.get(), c.moves ? s - 7 : tube.searched.lmPlt.get());
        }
        EXPECT_EQ(tube.debug.has(QStringLiteral("Tube is PORCINE.  Not correcting speckling.")), c.porcine);
        EXPECT_EQ(tube.debug.has(QStringLiteral("LMs were speckled but minLoc < maxLoc")), !c.moves && !c.porcine);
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
    SearchedTube tube(PaintedTube(sceneOf(p, false), {diffused}), 0.0);
    ASSERT_TRUE(searchedAs(tube, false));
    ErrorCheck check(tube.analysis.get());
    ASSERT_EQ(check.start(), Analyzer::DONE);
    EXPECT_TRUE(tube.debug.has(QStringLiteral("Platelet Diffusion is bad")));
    EXPECT_GE(tube.interfaces.pltPlasma.get(), diffusionStart);
    EXPECT_LE(tube.interfaces.pltPlasma.get(), diffusionStart + 15);
    // The plasma patch ends 10 columns before the boundary the finder found.
    const Patch* plasma = tube.analysis->getPatch(Patch::PLATELET_DIFFUSION);
    ASSERT_NE(plasma, nullptr);
    EXPECT_EQ(plasma->getFirstCol(), int(tube.searched.pltPlasma.get() - 1.0) - 10);
    EXPECT_EQ(plasma->getWidth(), 10);
    EXPECT_EQ(plasma->getHeight(), 61);
}

TEST(ErrorCheck, JunkOnTheFloatAsLongAsThePlateletBandRaises81)
{
    const SpunTubeParams p = SpunTubeParams::typical();  // 80 columns beside the float, 45 of platelets
    // Junk over the float's dark top makes the tube check take the red cells for the float: the
    // finders search the clean tube, the check looks at the junk.
    for (const auto& [width, error] : {std::pair{50, true}, std::pair{36, false}}) {
        const Paint junk{p.floatTop + 14, p.floatTop + 14 + width, p.platelet};
        SearchedTube tube{PaintedTube(sceneOf(p, false))};
        ASSERT_TRUE(searchedAs(tube, false)) << width;
        tube.repaint(PaintedTube(sceneOf(p, false), {junk}));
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
    struct Case {
        bool porcine;
        int paintedColumns;
        bool error;
    };
    // Over 125 rows a column pair holds about 63 blocks: 4 columns are about 126 blocks, below
    // 316; 100 columns far above the platelet band's 45 x 135 / 4 blocks.
    const Case cases[] = {{true, 4, false}, {true, 100, true}, {false, 100, false}};
    for (const Case& c : cases) {
        const Paint onFloat{p.floatTop - c.paintedColumns, p.floatTop, platelets};
        SearchedTube tube{PaintedTube(sceneOf(p, c.porcine), {onFloat})};
        ASSERT_TRUE(searchedAs(tube, c.porcine)) << c.paintedColumns;
        ErrorCheck check(tube.analysis.get());
        ASSERT_EQ(check.start(), Analyzer::DONE);
        EXPECT_EQ(tube.hasError(OxelResultSet::PLATELETS_ON_FLOAT_TOP), c.error) << c.paintedColumns;
        const double moved = tube.searched.pltPlasma.get() - tube.interfaces.pltPlasma.get();
        if (c.porcine) {
            // Four pixels a block, spread over the tube's rows less 10.
            const double tubeRows = tube.interfaces.tubeBottom.get() - tube.interfaces.tubeTop.get() - 10.0;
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
    SearchedTube tube{PaintedTube(sceneOf(SpunTubeParams::typical(), false))};
    ASSERT_TRUE(searchedAs(tube, false));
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
        bool porcine;
        std::function<void(FullAnalysis&)> spoil;
    };
    const Case cases[] = {
        {"speckle walk past the last column", false,
         [](FullAnalysis& a) {
             std::fill(a.bottomOfLms->chunkPositions.begin(), a.bottomOfLms->chunkPositions.end(), 2700.0);
         }},
        {"band colour before column 0", false,
         [](FullAnalysis& a) {
             std::fill(a.pltPlasma->chunkPositions.begin(), a.pltPlasma->chunkPositions.end(), -30.0);
             a.pltPlasma->position = -30.0;
         }},
        {"empty column window of the speckle correction", false,
         [](FullAnalysis& a) { a.bottomOfLms->windowEnd = a.lmPlt->windowStart; }},
        {"platelet location past the scan", false, [](FullAnalysis& a) { a.platsLoc = 3000; }},
        {"float top window past the last column", true, [](FullAnalysis& a) { a.floatTop->windowEnd = 2600; }},
        {"float rows past the last row", true, [](FullAnalysis& a) { a.interfaces.tubeBottom.set(260); }},
    };
    for (const Case& c : cases) {
        // Speckles in a human tube's lymph-mono band make the speckle correction run.
        QList<Paint> paints;
        if (!c.porcine)
            paints = {Paint{p.lymphMonosStart() + 3, p.granulocytesStart() - 3, Rgb{250, 250, 250}, 1}};
        SearchedTube tube{PaintedTube(sceneOf(p, c.porcine), paints)};
        ASSERT_TRUE(searchedAs(tube, c.porcine)) << c.what;
        c.spoil(*tube.analysis);
        ErrorCheck check(tube.analysis.get());
        EXPECT_EQ(check.start(), Analyzer::FAILED) << c.what;
        EXPECT_FALSE(tube.debug.has(QStringLiteral("===== DONE CBC"))) << c.what;
        EXPECT_EQ(tube.results.getResult(OxelResultSet::HCT)->get(), -1.0) << c.what;
    }
}

TEST(ErrorCheck, FailingCountEndsTheStepWithItsErrorCode)
{
    SearchedTube tube{PaintedTube(sceneOf(SpunTubeParams::typical(), false))};
    ASSERT_TRUE(searchedAs(tube, false));
    FailingCount check(tube.analysis.get());
    EXPECT_EQ(check.start(), Analyzer::FAILED);
    EXPECT_TRUE(tube.debug.has(QStringLiteral("Lymph/Mono signature is good")));
    EXPECT_FALSE(tube.debug.has(QStringLiteral("===== DONE CBC")));
}

TEST(ErrorCheck, AnalysesEndingBeforeTheCheckNeitherCheckNorCount)
{
    // Fill lines far from where they belong end the search with their terminal error, which
    // result sets built under full error control keep terminal.
    OxelResultSet::errorControl = QStringLiteral("FULL");
    SpunTubeParams p = SpunTubeParams::typical();
    p.fillLineFromClosure = 1500;
    SearchedTube reportable(PaintedTube(sceneOf(p, false)), 0.0, 1, SearchedTube::WHOLE_ANALYSIS);
    EXPECT_EQ(reportable.whole, FullAnalysis::REPORTABLE);
    EXPECT_TRUE(reportable.hasError(OxelResultSet::BAD_FILL_LINES));

    // A cap not seated ends the classification (of a tube only searched so far).
    SearchedTube badCap(PaintedTube(sceneOf(SpunTubeParams::typical(), false)), 0.0, 1, SearchedTube::SEARCH);
    FullAnalysis& a = *badCap.analysis;
    a.tubeCheck = std::make_unique<ScriptedTubeCheck>(&a, TubeCheck::BAD_CAP);
    EXPECT_EQ(a.full(), FullAnalysis::BAD_CAP);
    EXPECT_TRUE(badCap.hasError(OxelResultSet::CAP_NOT_SEATED));

    for (const SearchedTube* tube : {&reportable, &badCap}) {
        EXPECT_FALSE(tube->debug.has(QStringLiteral("Lymph/Mono signature is")));
        EXPECT_FALSE(tube->debug.has(QStringLiteral("===== DONE CBC")));
        EXPECT_EQ(tube->results.getResult(OxelResultSet::HCT)->get(), -1.0);
    }
}
