// Tests of the tube classes' scenes: seeded spun layouts within the analysis's rules, and each
// other class showing what tells it apart.
#include "images/CalRodScene.h"
#include "images/EmptyRotorScene.h"
#include "images/SceneRenderer.h"
#include "images/SpunTubeParams.h"
#include "images/SpunTubeRules.h"
#include "images/SpunTubeScene.h"
#include "images/TubeClassScenes.h"
#include "scene/SceneClasses.h"
#include "support/DrawnSeeds.h"

#include "ifinder/Image.h"
#include "ifinder/ImageEnvironment.h"
#include "ifinder/Interface.h"
#include "ifinder/RawImage.h"

#include <algorithm>
#include <functional>
#include <numeric>
#include <set>
#include <tuple>

#include <gtest/gtest.h>

namespace {

// A scene rendered and demosaiced as the analysis sees it.
struct Rendered {
    // Builds a 2592 by 200 frame starting at row 0 and column 0; `env` is declared before `frame`,
    // so it is already constructed when the frame's initializer uses it, and reordering those
    // fields would break that.
    Rendered(const Scene& scene, const RenderOptions& options = RenderOptions())
        : frame(2592, 200, 0, 0, env)
    {
        // The renderer fills `frame` and returns the scene's truth; `put_image` must come after
        // it, because it builds the analysis image from the pixels just written.
        truth = SceneRenderer::render(scene, options, frame);
        image.put_image(&frame);
    }
    // Largest raw pixel of the frame, taken before demosaicing, so it checks the renderer's own
    // levels.
    int brightest() const { return *std::max_element(frame.getPixels()->begin(), frame.getPixels()->end()); }

    ImageEnvironment env;
    RawImage frame;
    SceneTruth truth;
    // The demosaiced view that the rule checks and `Interface` scans read.
    Img::Image image;
};

class TubeClassScenes : public ::testing::Test {
protected:
    // Every Qt message is dropped for the whole suite so the analysis code's logging does not
    // flood the output; passing nullptr in teardown restores Qt's default handler.
    static void SetUpTestSuite() { qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {}); }
    static void TearDownTestSuite() { qInstallMessageHandler(nullptr); }

    // Gives each seed its own repeatable noise at the strength its drawn layout asks for.
    static RenderOptions noisy(const SpunTubeParams& params, quint32 seed)
    {
        RenderOptions options;
        options.noiseSigma = params.noiseSigma;
        options.seed = seed;
        return options;
    }
    // Range of the red + green cross profile over four columns from `col`.
    static double crossRange(Img::Image& image, short col)
    {
        // One value per row: the mean of red plus green over columns `col` to `col + 3`. The
        // result is the largest minus the smallest, e.g. row means from 100 to 700 give 600; a
        // flat rotor stays small, while a tube edge crossing the rows makes it large. It needs at
        // least one row.
        std::vector<double> cross;
        for (short r = 0; r < image.get_NumRows(); ++r) {
            double sum = 0;
            for (short c = col; c < col + 4; ++c)
                sum += image.getImagePoint(Img::RED, r, c) + image.getImagePoint(Img::GREEN, r, c);
            cross.push_back(sum / 4);
        }
        const auto [low, high] = std::minmax_element(cross.begin(), cross.end());
        return *high - *low;
    }
    // The unspun closure's scan: mean green of rows 30..159 over the last 276 columns.
    static std::vector<double> closureScan(Img::Image& image)
    {
        return Interface::getClosureRowScan(2592 - 276, 2591, image, 30, 130);
    }
    // The longest run of centre-band columns 845..2353 with red + green ≥ 3000 and green > red.
    static int plasmaRun(Img::Image& image, short centre)
    {
        // All three profiles cover the same columns, so index `i` is the same column in each; the
        // band is 71 rows about `centre`.
        const std::vector<double> rg = Interface::getRPG(845, 2353, image, centre, 71);
        const std::vector<double> red = Interface::getColor(0, 845, 2353, image, centre);
        const std::vector<double> green = Interface::getColor(1, 845, 2353, image, centre);
        int run = 0, longest = 0;
        // A column that fails either test resets the run to zero, so pass, pass, fail, pass gives
        // a longest run of 2.
        for (size_t i = 0; i < rg.size(); ++i) {
            run = rg[i] >= 3000 && green[i] > red[i] ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        return longest;
    }
};

// Each of 200 drawn seeds is rendered both as the plain spun tube and as its porcine form, with
// noise; the rules must find no problem at all, since any problem makes the joined string
// non-empty.
TEST_F(TubeClassScenes, TwoHundredDrawnSpunTubesMeetTheRulesForASpunTube)
{
    std::set<int> closures;
    const std::vector<quint32> seeds = drawnSeeds(1, 200);
    for (quint32 seed : seeds) {
        const SpunTubeParams params = SpunTubeParams::draw(seed);
        for (const SpunTubeScene& scene : {SpunTubeScene(params), porcineTubeScene(params)}) {
            Rendered tube(scene, noisy(params, seed));
            EXPECT_EQ(SpunTubeRules::check(tube.image, tube.truth).join(QStringLiteral("; ")).toStdString(), "")
                << tube.truth.kind.toStdString() << " seed " << seed;
            EXPECT_EQ(tube.truth.tubeCheck, 0);
        }
        // Counts distinct closure columns: more than 50 among 200 seeds shows the draw really
        // varies the layout.
        closures.insert(params.closure);
    }
    EXPECT_GT(closures.size(), seeds.size() / 4);  // the draws differ
}

TEST_F(TubeClassScenes, DrawIsRepeatableAndTypicalLayoutIsTheKnownGoodOne)
{
    // The same seed must draw the same layout; seed 10 only has to differ from seed 9 in at least
    // one of closure, meniscus and float top, which is what the tuple comparison checks.
    const SpunTubeParams a = SpunTubeParams::draw(9), b = SpunTubeParams::draw(9), c = SpunTubeParams::draw(10);
    EXPECT_EQ(a.closure, b.closure);
    EXPECT_EQ(a.plasma.g, b.plasma.g);
    EXPECT_NE(std::tuple(a.closure, a.meniscus, a.floatTop), std::tuple(c.closure, c.meniscus, c.floatTop));

    // The default scene without noise options; its exact brightest level and boundaries pin the
    // known-good layout, so any change to the defaults shows here.
    Rendered tube{SpunTubeScene()};
    EXPECT_EQ(tube.brightest(), 3900);
    EXPECT_EQ(SpunTubeRules::check(tube.image, tube.truth).join(QStringLiteral("; ")).toStdString(), "");
    // `QMap::value` gives 0 for a missing name, so a boundary that is not reported fails these
    // checks instead of crashing.
    const QMap<QString, double>& at = tube.truth.boundaries;
    EXPECT_EQ(at.value(QStringLiteral("meniscus")), 200);
    EXPECT_EQ(at.value(QStringLiteral("fillLine1")), 520);
    EXPECT_EQ(at.value(QStringLiteral("fillLine2")), 565);
    EXPECT_EQ(at.value(QStringLiteral("fillLine3")), 700);
    EXPECT_EQ(at.value(QStringLiteral("fillLine4")), 745);
    EXPECT_EQ(at.value(QStringLiteral("floatTop")), 1198);
    EXPECT_EQ(at.value(QStringLiteral("floatBottom")), 2053);
    EXPECT_EQ(at.value(QStringLiteral("closure")), 2390);
}

// Each broken layout is caught by the rule it breaks.
TEST_F(TubeClassScenes, RulesCatchLayoutsTheAnalysisWouldRefuse)
{
    struct Case {
        const char* rule;
        std::function<void(SpunTubeParams&)> breakIt;
    };
    // Each case starts from the typical layout and breaks one rule, sometimes changing two
    // parameters so that only that rule is broken; the rule's text only has to appear somewhere
    // inside one reported problem.
    const Case cases[] = {
        {"float length mm", [](SpunTubeParams& p) { p.floatLength = 880; }},
        {"fill length mm", [](SpunTubeParams& p) { p.meniscus = 400; }},
        {"closure column", [](SpunTubeParams& p) { p.closure = 2530; p.meniscus = 330; }},
        {"fill line 1 width", [](SpunTubeParams& p) { p.fillLineWidth = 62; }},
        {"fill line 3 mm from closure", [](SpunTubeParams& p) { p.fillLineSpacing = 100; }},
        {"float top not confirmed", [](SpunTubeParams& p) { p.floatRamp = 0; }},
        {"float-top run", [](SpunTubeParams& p) { p.floatBody = {2000, 2300, 1100}; }},
        {"no run of 20 bright columns after the float top", [](SpunTubeParams& p) { p.platelets = 8; p.lymphMonos = 4; p.granulocytes = 4; }},
        {"does not peak in the granulocytes", [](SpunTubeParams& p) { p.granulocyte = {1500, 1700, 900}; }},
        {"(B/R)²G", [](SpunTubeParams& p) { p.lymphMono = {1400, 1200, 1000}; }},
        {"tube height rows", [](SpunTubeParams& p) { p.tubeTop = 20; p.tubeHeight = 165; }},
        {"a run of 20 bright columns after the buffy", [](SpunTubeParams& p) { p.packedCells = {2600, 1500, 900}; }},
    };
    // A sharp edge into the red cells beside a gentle lymph-mono/granulocyte ramp: its demosaic
    // spike of (R/G)² is the strongest rise of the buffy window.
    SpunTubeParams gentle = SpunTubeParams::typical();
    // A gentle granulocyte ramp next to a red-cell layer with ramp 2 puts the demosaic spike at
    // the red-cell edge, and the rules must name it.
    gentle.gransRamp = 9;
    SpunTubeScene sharpRedCells(gentle);
    for (SpunTubeScene::Layer& layer : sharpRedCells.layers)
        if (layer.name == QLatin1String("redCellsOnFloat"))
            layer.ramp = 2;
    {
        // The braces limit this rendering's lifetime to its own check, ahead of the case loop.
        Rendered tube(sharpRedCells);
        const QStringList problems = SpunTubeRules::check(tube.image, tube.truth);
        EXPECT_TRUE(std::any_of(problems.begin(), problems.end(),
                                [](const QString& p) { return p.startsWith(QStringLiteral("strongest (R/G)²(R−G+B) rise")); }))
            << problems.join(QStringLiteral("; ")).toStdString();
    }
    for (const Case& c : cases) {
        SpunTubeParams params = SpunTubeParams::typical();
        c.breakIt(params);
        Rendered tube{SpunTubeScene(params)};
        const QStringList problems = SpunTubeRules::check(tube.image, tube.truth);
        EXPECT_TRUE(std::any_of(problems.begin(), problems.end(),
                                [&](const QString& p) { return p.contains(QString::fromUtf8(c.rule)); }))
            << c.rule << ": " << problems.join(QStringLiteral("; ")).toStdString();
    }
}

TEST_F(TubeClassScenes, EmptyRotorStaysDimShowsNoTubeAndNoFlatStructureRow)
{
    // A lambda called in place builds the options, giving noise of strength 4 and leaving every
    // other option at its default.
    Rendered rotor{EmptyRotorScene(), [] {
                       RenderOptions o;
                       o.noiseSigma = 4;
                       return o;
                   }()};
    // The empty rotor's class number, as the other tests also check for their own classes: 0 spun,
    // 1 unspun, 2 reference, 3 calibration rod, 7 float not descended.
    EXPECT_EQ(rotor.truth.tubeCheck, 4);
    EXPECT_LT(rotor.brightest(), 1560);  // left unstretched by the analysis image
    for (short col : {740, 800, 1550})
        EXPECT_LT(crossRange(rotor.image, col), 600) << col;
    // Mean green per row over columns 300 to 1199, the 900 values the sum is divided by, must stay
    // at 400 or below on every row.
    for (short r = 0; r < 200; ++r) {
        const std::vector<double> green = rotor.image.getImageRow(Img::GREEN, r, 300, 1200);
        EXPECT_LE(std::accumulate(green.begin(), green.end(), 0.0) / 900, 400) << r;
    }
    const std::vector<double> scan = closureScan(rotor.image);
    EXPECT_LT(*std::max_element(scan.begin(), scan.end()), 250);
    // On these rows the full-width green must still vary by more than 50, so the empty rotor is
    // not a flat field.
    for (short r : {40, 80, 120, 160}) {
        const std::vector<double> green = rotor.image.getImageRow(Img::GREEN, r, 0, 2592);
        const auto [low, high] = std::minmax_element(green.begin(), green.end());
        EXPECT_GT(*high - *low, 50) << r;
    }
}

TEST_F(TubeClassScenes, UnspunTubeShowsItsClosureAndNoSpunProfile)
{
    // The unspun tube is drawn from the same parameters as the spun one and must keep its closure
    // column.
    for (quint32 seed : {1u, 2u, 3u, 4u, 5u}) {
        const SpunTubeParams params = SpunTubeParams::draw(seed);
        const SpunTubeScene spun(params);
        const SpunTubeScene scene = unspunTubeScene(params);
        Rendered unspun(scene, noisy(params, seed));
        EXPECT_EQ(unspun.truth.tubeCheck, 1);
        EXPECT_EQ(unspun.truth.kind, QStringLiteral("unspunTube"));
        EXPECT_EQ(scene.truth().boundaries.value(QStringLiteral("closure")),
                  spun.truth().boundaries.value(QStringLiteral("closure")));
        EXPECT_GE(crossRange(unspun.image, 740), 600) << seed;
        const std::vector<double> scan = closureScan(unspun.image);
        const auto peak = std::max_element(scan.begin(), scan.end());
        const auto low = std::min_element(scan.begin(), scan.end());
        EXPECT_GE(*peak, 250);
        EXPECT_GE(*peak - *low, 50);
        // Adding 2316 turns the peak's scan index into a column; the bright closure must lie at or
        // beyond the drawn closure.
        EXPECT_GE(2316 + (peak - scan.begin()), params.closure) << seed;
        // At most 800 columns of plasma-like colour, against more than 800 for a float that has
        // not descended.
        EXPECT_LE(plasmaRun(unspun.image, short(unspun.truth.rows.value(QStringLiteral("centerRow")))), 800);
        SceneTruth asSpun = spun.truth();
        // Checks the unspun image against the spun layout's boundaries with the unspun rows: the
        // rules must still find at least one problem.
        asSpun.rows = unspun.truth.rows;
        EXPECT_FALSE(SpunTubeRules::check(unspun.image, asSpun).isEmpty());
    }
}

TEST_F(TubeClassScenes, FloatNotDescendedShowsALongPlasmaAndItsClosure)
{
    for (quint32 seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        const SpunTubeParams params = SpunTubeParams::draw(seed);
        Rendered tube(floatNotDescendedScene(params), noisy(params, seed));
        EXPECT_EQ(tube.truth.tubeCheck, 7);
        EXPECT_GT(plasmaRun(tube.image, short(tube.truth.rows.value(QStringLiteral("centerRow")))), 800) << seed;
        const std::vector<double> scan = closureScan(tube.image);
        const auto peak = std::max_element(scan.begin(), scan.end());
        EXPECT_GE(*peak, 250);
        // A peak past the scan's first column shows the closure inside the window rather than at
        // its left edge.
        EXPECT_GT(peak - scan.begin(), 0);
        SceneTruth asSpun = SpunTubeScene(params).truth();
        EXPECT_FALSE(SpunTubeRules::check(tube.image, asSpun).isEmpty());
    }
}

TEST_F(TubeClassScenes, ReferenceTubeIsFlatAndGreenDominated)
{
    for (quint32 seed : {1u, 2u, 3u}) {
        const SpunTubeParams params = SpunTubeParams::draw(seed);
        Rendered tube(referenceTubeScene(params), noisy(params, seed));
        EXPECT_EQ(tube.truth.tubeCheck, 2);
        const short centre = short(tube.truth.rows.value(QStringLiteral("centerRow")));
        EXPECT_GE(crossRange(tube.image, 740), 600);
        const std::vector<double> red = Interface::getColor(0, 800, 1999, tube.image, centre);
        const std::vector<double> green = Interface::getColor(1, 800, 1999, tube.image, centre);
        const std::vector<double> blue = Interface::getColor(2, 800, 1999, tube.image, centre);
        for (size_t i = 0; i < green.size(); ++i) {
            // Every centre-row column from 800 to 1999 must be green by at least half again over
            // both red and blue.
            ASSERT_GE(green[i], 1.5 * red[i]) << i;
            ASSERT_GE(green[i], 1.5 * blue[i]) << i;
        }
        const std::vector<double> rpg = Interface::getRPG(0, 2591, tube.image, centre, 71);
        const double low = *std::min_element(rpg.begin(), rpg.end());
        // The reference level is the highest value of the profile over columns 700 to 829.
        const double reference = *std::max_element(rpg.begin() + 700, rpg.begin() + 830);
        // The inequality holds exactly when low is above 0.75 times the reference: with a
        // reference of 1000, a low of 800 passes and a low of 700 fails.
        EXPECT_GT(low + 0.4 * (reference - low), 0.85 * reference);  // too flat for a blood tube
    }
}

TEST_F(TubeClassScenes, EveryClassIsRegisteredWithItsSpunCounterpart)
{
    // All six names must be registered; only the unspun tube and the float-not-descended tube name
    // the spun tube as their spun class.
    const SceneClasses classes = SceneClasses::standard();
    for (const char* name :
         {"spun_tube", "unspun_tube", "float_not_descended", "reference_tube", "empty_rotor", "cal_rod"})
        ASSERT_NE(classes.tube(QLatin1String(name)), nullptr) << name;
    EXPECT_EQ(classes.tube(QStringLiteral("unspun_tube"))->spunClass, QStringLiteral("spun_tube"));
    EXPECT_EQ(classes.tube(QStringLiteral("float_not_descended"))->spunClass, QStringLiteral("spun_tube"));
    EXPECT_TRUE(classes.tube(QStringLiteral("spun_tube"))->spunClass.isEmpty());
    EXPECT_EQ(CalRodScene().truth().tubeCheck, 3);

    // The seed draws the layout: the spun class's frame is the drawn spun tube with its noise.
    ImageEnvironment env;
    // Rendering the spun class with seed 17 must give exactly the pixels of drawing seed 17 and
    // rendering that scene with its noise, so the class adds nothing beyond the seed.
    RawImage fromClass(2592, 200, 0, 0, env), direct(2592, 200, 0, 0, env);
    classes.tube(QStringLiteral("spun_tube"))->render(17, fromClass);
    const SpunTubeParams params = SpunTubeParams::draw(17);
    SceneRenderer::render(SpunTubeScene(params), noisy(params, 17), direct);
    EXPECT_EQ(*fromClass.getPixels(), *direct.getPixels());
}

}  // namespace
