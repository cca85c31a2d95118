// The whole interface search on rendered human and porcine tubes: every interface where its rule
// puts it, the tube type, and the search's own sample errors on tubes drawn to provoke them.
#include "MeniscusRule.h"
#include "RenderedSearchTube.h"
#include "RodAnalysis.h"

#include "images/TubeClassScenes.h"

#include "cbc/OxelError.h"
#include "ifinder/Interface.h"
#include "ifinder/InterfaceFsm.h"
#include "support/DrawnSeeds.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <set>

namespace {

constexpr double TOLERANCE = 2.0;
constexpr double PPM = 44.75;

// Where each finder's rule puts its interface, from the rendered boundary b (a blur ramp of w
// columns centred on b): a steepest-pair edge b - 0.5 (fill lines, float bottom, closure); the
// float top's first column below 20 % of its fall, b + 0.3 w + 0.5; the meniscus walk's stop plus
// the meniscus width there; the buffy-coat finders' own offsets (platelets/plasma, red cells,
// bottom of the LMs and platelets/control band on b, LM/platelets and control band/LM one column
// before, top of the granulocytes three before).
struct Expectation {
    const char* name;
    std::function<double(const BoxOInterfaces&)> found;
    double expected;
};

std::vector<Expectation> expectations(const RenderedSearchTube& tube, const SpunTubeParams& p, bool porcine)
{
    const auto at = [&tube](const char* name) { return tube.truth.boundaries.value(QLatin1String(name), -1000); };
    const double fillLine1 = at("fillLine1") - 0.5;
    std::vector<Expectation> e = {
        {"Fill Line1", [](const BoxOInterfaces& r) { return r.fillLine1.get(); }, at("fillLine1") - 0.5},
        {"Fill Line2", [](const BoxOInterfaces& r) { return r.fillLine2.get(); }, at("fillLine2") - 0.5},
        {"Fill Line3", [](const BoxOInterfaces& r) { return r.fillLine3.get(); }, at("fillLine3") - 0.5},
        {"Fill Line4", [](const BoxOInterfaces& r) { return r.fillLine4.get(); }, at("fillLine4") - 0.5},
        {"Meniscus", [](const BoxOInterfaces& r) { return r.meniscus.get(); },
         meniscusRuleColumn(at("meniscus"), p.layerRamp, fillLine1, PPM)},
        {"Float Top", [](const BoxOInterfaces& r) { return r.floatTop.get(); }, at("floatTop") + 0.3 * p.floatRamp + 0.5},
        {"Float Bottom", [](const BoxOInterfaces& r) { return r.floatBottom.get(); }, at("floatBottom") - 0.5},
        {"Closure", [](const BoxOInterfaces& r) { return r.closure.get(); }, at("closure") - 0.5},
        {"Plt Plasma", [](const BoxOInterfaces& r) { return r.pltPlasma.get(); }, at("plateletsPlasma")},
        {"Rbc Grans", [](const BoxOInterfaces& r) { return r.rbcGrans.get(); }, at("rbcGrans")},
        {"Bottom of Lms", [](const BoxOInterfaces& r) { return r.bottomOfLms.get(); }, at("gransLymphMonos")},
    };
    if (porcine) {
        e.push_back({"Plt Control", [](const BoxOInterfaces& r) { return r.pltControl.get(); }, at("plateletsControl")});
        e.push_back({"Control Lm", [](const BoxOInterfaces& r) { return r.controlLm.get(); }, at("controlLymphMonos") - 1});
        e.push_back({"Top of Grans", [](const BoxOInterfaces& r) { return r.topOfGrans.get(); }, at("gransLymphMonos") - 3});
    } else {
        e.push_back({"Lm Plt", [](const BoxOInterfaces& r) { return r.lmPlt.get(); }, at("lymphMonosPlatelets") - 1});
        e.push_back({"Top of Grans", [](const BoxOInterfaces& r) { return r.topOfGrans.get(); }, at("gransLymphMonos")});
    }
    return e;
}

const int searchErrorIds[] = {6, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 54, 55, 56};

std::set<int> searchErrors(const RenderedSearchTube& tube)
{
    std::set<int> ids;
    for (int id : searchErrorIds)
        if (tube.hasError(OxelResultSet::errors(id)))
            ids.insert(id);
    return ids;
}

// Classifies and searches; every interface lies within two columns of its rule and no error of
// the search is set. Returns the found-minus-rendered offsets by name for the record.
QMap<QString, double> expectWholeSearch(RenderedSearchTube& tube, const SpunTubeParams& p, bool porcine,
                                        const std::string& what)
{
    QMap<QString, double> offsets;
    FullAnalysis& a = *tube.analysis;
    EXPECT_EQ(a.tCheck(), FullAnalysis::ANALYZE) << what;
    if (!a.analyzer)
        return offsets;
    EXPECT_EQ(a.analyzer->start(), Analyzer::DONE) << what;
    EXPECT_EQ(a.interfaces.tubeType, porcine ? BoxOInterfaces::PORCINE : BoxOInterfaces::HUMAN_BLOOD) << what;
    EXPECT_EQ(searchErrors(tube), std::set<int>{}) << what;
    for (const Expectation& e : expectations(tube, p, porcine)) {
        EXPECT_NEAR(e.found(a.interfaces), e.expected, TOLERANCE) << e.name << ", " << what;
        offsets[QLatin1String(e.name)] = e.found(a.interfaces) - e.expected;
    }
    return offsets;
}

}  // namespace

TEST(InterfaceSearchRendered, DefaultHumanAndPorcineTubes)
{
    QuietDebug quiet;
    const SpunTubeParams p = SpunTubeParams::typical();
    for (const bool porcine : {false, true}) {
        RenderedSearchTube tube(porcine ? porcineTubeScene(p) : SpunTubeScene(p), 0, 1, QStringLiteral("FULL"));
        const QMap<QString, double> offsets = expectWholeSearch(tube, p, porcine, porcine ? "porcine" : "human");
        std::printf("%s tube, found minus the rule's column:", porcine ? "porcine" : "human");
        for (auto it = offsets.begin(); it != offsets.end(); ++it)
            std::printf(" %s %+.1f;", qPrintable(it.key()), it.value());
        std::printf("\n");
    }
}

TEST(InterfaceSearchRendered, FiftyDrawnHumanTubes)
{
    QuietDebug quiet;
    for (quint32 seed : drawnSeeds(500, 50)) {
        const SpunTubeParams p = SpunTubeParams::draw(seed);
        RenderedSearchTube tube(SpunTubeScene(p), p.noiseSigma, seed, QStringLiteral("FULL"));
        expectWholeSearch(tube, p, false, "seed " + std::to_string(seed));
    }
}

TEST(InterfaceSearchRendered, FiftyDrawnPorcineTubes)
{
    QuietDebug quiet;
    for (quint32 seed : drawnSeeds(500, 50)) {
        const SpunTubeParams p = SpunTubeParams::draw(seed);
        RenderedSearchTube tube(porcineTubeScene(p), p.noiseSigma, seed, QStringLiteral("FULL"));
        expectWholeSearch(tube, p, true, "seed " + std::to_string(seed));
    }
}

namespace {

// A rendered tube whose layout or scene is changed to provoke one error of the search.
struct ProvokedCase {
    const char* name;
    std::function<void(SpunTubeParams&)> layout;
    std::function<void(SpunTubeScene&)> scene;
    // Applied after the classification, before the search.
    std::function<void(FullAnalysis&, const SpunTubeParams&)> windows;
    std::set<int> errors;
};

void noChange(SpunTubeParams&) {}
void sameScene(SpunTubeScene&) {}
void sameWindows(FullAnalysis&, const SpunTubeParams&) {}

// Classifies and searches the provoked tube under the given errorControl.
std::unique_ptr<RenderedSearchTube> provoke(const ProvokedCase& c, const QString& errorControl, int& result)
{
    SpunTubeParams p = SpunTubeParams::typical();
    c.layout(p);
    SpunTubeScene scene = SpunTubeScene(p);
    c.scene(scene);
    auto tube = std::make_unique<RenderedSearchTube>(scene, 0, 1, errorControl);
    FullAnalysis& a = *tube->analysis;
    result = -1;
    if (a.tCheck() != FullAnalysis::ANALYZE || !a.analyzer)
        return tube;
    c.windows(a, p);
    result = a.analyzer->start();
    return tube;
}

}  // namespace

// Each error of the search on a tube rendered to provoke it; a classified tube whose windows
// are moved where the tube check cannot draw them (the float top and a buffy coat starting on
// the fall into the LM band). In the first result set built no error is terminal, so the search
// always completes.
TEST(InterfaceSearchRendered, ProvokedErrors)
{
    QuietDebug quiet;
    const ProvokedCase cases[] = {
        {"closure too high", [](SpunTubeParams& p) { p.closure = 2340; }, sameScene, sameWindows, {54}},
        {"closure too low", [](SpunTubeParams& p) { p.closure = 2530; }, sameScene, sameWindows, {55}},
        {"fill lines too far from the closure", [](SpunTubeParams& p) { p.fillLineFromClosure = 1960; }, sameScene,
         sameWindows, {20}},
        {"plasma from before the first column", [](SpunTubeParams& p) { p.meniscus = -50; }, sameScene, sameWindows,
         {19}},
        {"float top window over the meniscus", noChange, sameScene,
         [](FullAnalysis& a, const SpunTubeParams&) { a.floatTop->setWindow(100, 300); }, {18}},
        {"meniscus beyond its bound",
         [](SpunTubeParams& p) {
             p.closure = 2480;
             p.fillLineFromClosure = 1845;
             p.meniscus = 545;
         },
         sameScene, sameWindows, {56}},
        // The closure finder itself reports a dark cap (and still records the closure).
        {"dark cap beyond the closure",
         noChange,
         [](SpunTubeScene& s) {
             const SpunTubeScene::Layer& closure = s.layers.last();
             s.layers.append(SpunTubeScene::Layer{QStringLiteral("cap"), s.rotorColour, closure.start + 30,
                                                  QStringLiteral("cap"), 2});
         },
         sameWindows, {10}},
        {"buffy coat starting on the fall into the LM band", [](SpunTubeParams& p) { p.lymphMonos = 45; }, sameScene,
         [](FullAnalysis& a, const SpunTubeParams& p) { a.pltPlasma->windowStart = short(p.lymphMonosStart() - 1); },
         {17, 6}},
    };
    for (const ProvokedCase& c : cases) {
        SCOPED_TRACE(c.name);
        int result = -1;
        auto tube = provoke(c, QStringLiteral("NONE"), result);
        EXPECT_EQ(result, Analyzer::DONE);
        EXPECT_EQ(searchErrors(*tube), c.errors);
    }
}

// A porcine tube's control band at a share of the LM band's colour: darker than 0.8 of its R + G
// (the darker end of the platelet-to-LM profile) the tube is a porcine control, lighter it is not.
TEST(InterfaceSearchRendered, PorcineDecisionEitherSideOfTheRule)
{
    QuietDebug quiet;
    const struct {
        double share;
        bool porcine;
    } cases[] = {{0.5, true}, {0.78, true}, {0.82, false}, {0.9, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.share);
        SpunTubeParams p = SpunTubeParams::typical();
        p.control = Rgb{p.lymphMono.r * c.share, p.lymphMono.g * c.share, p.lymphMono.b * c.share};
        RenderedSearchTube tube(porcineTubeScene(p), 0, 1, QStringLiteral("FULL"));
        FullAnalysis& a = *tube.analysis;
        ASSERT_EQ(a.tCheck(), FullAnalysis::ANALYZE);
        // The buffy coat is measured from the float top, as the search does.
        ASSERT_TRUE(a.floatTop->findInterface(&a));
        InterfaceFsm& search = dynamic_cast<InterfaceFsm&>(*a.analyzer);
        search.setBuffyBoundaries();
        EXPECT_EQ(a.interfaces.tubeType, c.porcine ? BoxOInterfaces::PORCINE : BoxOInterfaces::HUMAN_BLOOD);
        if (c.porcine) {
            EXPECT_GE(a.controlLoc, tube.truth.boundaries.value(QStringLiteral("plateletsControl")));
            EXPECT_LT(a.controlLoc, tube.truth.boundaries.value(QStringLiteral("controlLymphMonos")));
        } else {
            EXPECT_EQ(a.controlLoc, -1);
        }
    }
}

// Bad fill lines end the search where the result set keeps the catalogue's terminal flags: the
// buffy-coat finders never run and the analysis reports the error. In the first set built they
// are not terminal and the search completes.
TEST(InterfaceSearchRendered, BadFillLinesEndTheSearchOnlyWhereTerminal)
{
    QuietDebug quiet;
    SpunTubeParams p = SpunTubeParams::typical();
    p.fillLineFromClosure = 1960;
    for (const QString& control : {QStringLiteral("FULL"), QStringLiteral("NONE")}) {
        SCOPED_TRACE(control.toStdString());
        RenderedSearchTube tube(p, 1, control);
        FullAnalysis& a = *tube.analysis;
        ASSERT_EQ(a.tCheck(), FullAnalysis::ANALYZE);
        const bool terminal = control == QLatin1String("FULL");
        EXPECT_EQ(a.analyzer->start(), terminal ? Analyzer::REPORTABLE : Analyzer::DONE);
        EXPECT_TRUE(tube.hasError(OxelResultSet::BAD_FILL_LINES));
        EXPECT_TRUE(a.interfaces.closure.valid());
        EXPECT_EQ(a.interfaces.pltPlasma.valid(), !terminal);
        EXPECT_EQ(a.interfaces.rbcGrans.valid(), !terminal);
    }
}
