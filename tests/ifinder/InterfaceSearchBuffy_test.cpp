// The interface search's buffy-coat step, porcine test and fill-line check on drawn tubes.
#include "RenderedSearchTube.h"
#include "SyntheticTubes.h"

#include "ifinder/Interface.h"
#include "ifinder/InterfaceFsm.h"
#include "ifinder/TubeCheck.h"
#include "support/DrawnSeeds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace SyntheticTubes;

namespace {

constexpr double PPM = 44.75;

// A rendered spun tube classified by the tube check, with the float ends recorded as the float
// finders would find them.
struct ClassifiedTube {
    explicit ClassifiedTube(const SpunTubeParams& params, quint32 seed = 1) : params(params), tube(params, seed)
    {
        ok = tube.analysis->tubeCheck->start() == TubeCheck::SPUN;
        plateletWindowStart = tube.analysis->pltPlasma->windowStart;
        rbcWindowStart = tube.analysis->rbcGrans->windowStart;
        tube.interfaces.floatTop.set(params.floatTop);
        tube.interfaces.floatBottom.set(params.floatBottom());
    }

    FullAnalysis& analysis() { return *tube.analysis; }

    SpunTubeParams params;
    RenderedSearchTube tube;
    bool ok = false;
    // Where the tube check started the platelet/plasma and red cell windows.
    short plateletWindowStart = -1;
    short rbcWindowStart = -1;
};

// The prominent points lie in their bands (from the blur into each), the tube stays human and
// every buffy-coat finder gets its window.
void expectBuffyPlaced(ClassifiedTube& t, const InterfaceFsm& search)
{
    FullAnalysis& a = t.analysis();
    const SpunTubeParams& p = t.params;
    EXPECT_FALSE(search.inPltsFail);
    EXPECT_GE(a.platsLoc, p.plateletsStart() - p.layerRamp);
    EXPECT_LT(a.platsLoc, p.lymphMonosStart());
    EXPECT_GE(a.lmsLoc, p.lymphMonosStart() - p.layerRamp);
    EXPECT_LT(a.lmsLoc, p.granulocytesStart());
    EXPECT_GE(a.gransLoc, p.granulocytesStart() - p.gransRamp);
    EXPECT_LT(a.gransLoc, p.redCellsStart());
    EXPECT_EQ(a.controlLoc, -1);
    EXPECT_EQ(a.interfaces.tubeType, BoxOInterfaces::HUMAN_BLOOD);

    const short start = std::max(short(p.floatTop + 15), t.plateletWindowStart);
    EXPECT_EQ(a.lmPlt->windowStart, start);
    EXPECT_EQ(a.bottomOfLms->windowStart, start);
    EXPECT_EQ(a.topOfGrans->windowEnd, a.lmPlt->windowEnd);
    EXPECT_EQ(a.pltPlasma->windowStart, start);
    EXPECT_EQ(a.pltPlasma->windowEnd, a.platsLoc);
    EXPECT_EQ(a.rbcGrans->windowStart, std::max(a.gransLoc, t.rbcWindowStart));
    EXPECT_EQ(a.rbcGrans->windowEnd, a.lmPlt->windowEnd - 10);
    EXPECT_EQ(a.lmPlt->lmsLoc, a.lmsLoc);
    EXPECT_EQ(a.bottomOfLms->gransLoc, a.gransLoc);
    EXPECT_EQ(a.topOfGrans->platsLoc, a.platsLoc);
    EXPECT_TRUE(a.rbcGrans->buffy && a.lmPlt->buffy && a.bottomOfLms->buffy && a.pltPlasma->buffy);
    EXPECT_FALSE(a.topOfGrans->buffy);
    // The buffy centre is measured across the tube at the platelet point.
    EXPECT_NEAR(a.interfaces.buffyCenterRow.get(), t.tube.scene.centerRow(), 2);
    EXPECT_EQ(a.x2, a.platsLoc);
    EXPECT_EQ(a.y2, int(a.interfaces.buffyCenterRow.get()));
    EXPECT_EQ(a.interfaces.buffyCenterRow.list(), QString::number(a.y2));
}

}  // namespace

TEST(InterfaceSearchBuffy, PointsAndWindowsOnTheTypicalTube)
{
    ClassifiedTube t{SpunTubeParams::typical()};
    ASSERT_TRUE(t.ok);
    InterfaceFsm search(&t.analysis(), *t.tube.results);
    search.setBuffyBoundaries();
    expectBuffyPlaced(t, search);
    EXPECT_GT(search.buffyScale, 0.0);
    t.analysis().traceStream.flush();
    EXPECT_TRUE(t.analysis().trace.endsWith(QLatin1String("SET_BUFFY_BOUNDARIES,")));
    EXPECT_TRUE(t.tube.debug.has(QStringLiteral("Done setting buffy boundaries...")));
}

TEST(InterfaceSearchBuffy, PointsAndWindowsOnRandomTubes)
{
    for (quint32 seed : drawnSeeds(300, 50)) {
        SCOPED_TRACE(seed);
        ClassifiedTube t(SpunTubeParams::draw(seed), seed);
        ASSERT_TRUE(t.ok);
        InterfaceFsm search(&t.analysis(), *t.tube.results);
        search.setBuffyBoundaries();
        expectBuffyPlaced(t, search);
    }
}

// Without either float end nothing is measured and nothing changes.
TEST(InterfaceSearchBuffy, NoFloatEndLeavesEverythingAsItWas)
{
    ClassifiedTube t{SpunTubeParams::typical()};
    ASSERT_TRUE(t.ok);
    t.tube.interfaces.floatTop.init();
    t.tube.interfaces.floatBottom.init();
    FullAnalysis& a = t.analysis();
    const short lmStart = a.lmPlt->windowStart;
    const short pltEnd = a.pltPlasma->windowEnd;
    InterfaceFsm search(&a, *t.tube.results);
    search.setBuffyBoundaries();
    EXPECT_FALSE(search.inPltsFail);
    EXPECT_EQ(a.inPlats, -1);
    EXPECT_EQ(a.platsLoc, -1);
    EXPECT_EQ(a.lmPlt->windowStart, lmStart);
    EXPECT_EQ(a.pltPlasma->windowEnd, pltEnd);
    EXPECT_FALSE(t.tube.debug.has(QStringLiteral("+-- start_val")));
}

// With the float top alone the buffy coat runs 15 columns past it to one float length on;
// with the float bottom alone it ends 20 columns before it.
TEST(InterfaceSearchBuffy, OneFloatEndGivesTheOther)
{
    const struct {
        double floatTop;
        double floatBottom;
        const char* start;
        const char* end;
    } cases[] = {{1200, -1, "+-- start_val 1215", "+-- end_val 2060"},
                 {-1, 2073, "+-- start_val 1208", "+-- end_val 2053"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        ClassifiedTube t{SpunTubeParams::typical()};
        ASSERT_TRUE(t.ok);
        FullAnalysis& a = t.analysis();
        t.tube.interfaces.floatTop.init();
        t.tube.interfaces.floatBottom.init();
        if (c.floatTop >= 0)
            t.tube.interfaces.floatTop.set(c.floatTop);
        if (c.floatBottom >= 0)
            t.tube.interfaces.floatBottom.set(c.floatBottom);
        // Finder windows wider than the buffy coat leave it to the float ends.
        a.pltPlasma->windowStart = 1000;
        a.rbcGrans->windowEnd = 2300;
        InterfaceFsm search(&a, *t.tube.results);
        search.setBuffyBoundaries();
        EXPECT_TRUE(t.tube.debug.messages().contains(QString::fromLatin1(c.start))) << t.tube.debug.messages().join('\n').toStdString();
        EXPECT_TRUE(t.tube.debug.messages().contains(QString::fromLatin1(c.end)));
    }
}

// The finders' own windows bound the buffy coat.
TEST(InterfaceSearchBuffy, FinderWindowsBoundTheBuffyCoat)
{
    ClassifiedTube t{SpunTubeParams::typical()};
    ASSERT_TRUE(t.ok);
    FullAnalysis& a = t.analysis();
    a.pltPlasma->windowStart = 1230;
    a.rbcGrans->windowEnd = 1900;
    InterfaceFsm search(&a, *t.tube.results);
    search.setBuffyBoundaries();
    EXPECT_EQ(a.lmPlt->windowStart, 1230);
    EXPECT_EQ(a.lmPlt->windowEnd, 1900);
    EXPECT_EQ(a.rbcGrans->windowEnd, 1890);
}

// A buffy coat that starts on the fall from the platelets into the LM band has no platelet point
// before the fall: the search marks the platelets as failed and takes the column after the fall
// as the platelet point. The LM band is wide enough for the rise into the granulocytes to lie 40
// columns into the buffy coat.
TEST(InterfaceSearchBuffy, NoPlateletPointMarksTheFailure)
{
    SpunTubeParams params = SpunTubeParams::typical();
    params.lymphMonos = 45;
    ClassifiedTube t{params};
    ASSERT_TRUE(t.ok);
    FullAnalysis& a = t.analysis();
    const short start = short(params.lymphMonosStart() - 1);
    a.pltPlasma->windowStart = start;
    InterfaceFsm search(&a, *t.tube.results);
    search.setBuffyBoundaries();
    EXPECT_TRUE(search.inPltsFail);
    EXPECT_TRUE(t.tube.debug.has(QStringLiteral("inPlats not found - set inPltsFail = true")));
    EXPECT_GE(a.platsLoc, start + 1);
    EXPECT_LE(a.platsLoc, start + 2);
    EXPECT_GE(a.lmsLoc, params.lymphMonosStart());
    EXPECT_EQ(a.pltPlasma->windowEnd, a.platsLoc);
}

namespace {

// Platelets, a band of `share` times the LM band's R+G, then the LM band, all on the tube's
// centre rows; the closure keeps the frame's brightest value at 3900.
TubeLayout controlBandLayout(double share)
{
    TubeLayout layout;
    const Colour lm{900, 1200, 1300};
    layout.bands = {{0, Colour{2300, 2700, 1200}},
                    {1000, Colour{2000, 2000, 1500}},
                    {1040, Colour{lm.r * share, lm.g * share, lm.b}},
                    {1060, lm},
                    {1100, Colour{2400, 1600, 1000}},
                    {2400, Colour{3000, 3900, 3000}}};
    return layout;
}

}  // namespace

// A control band darker than 0.8 of the darker end (here the LM end) makes a porcine control,
// with the control band finders' windows around its darkest column; lighter, the tube is human.
TEST(InterfaceSearchBuffy, PorcineDecisionEitherSideOfTheRule)
{
    const struct {
        double share;
        bool porcine;
    } cases[] = {{0.75, true}, {0.79, true}, {0.81, false}, {0.9, false}, {1.0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.share);
        TubeAnalysis tube(controlBandLayout(c.share));
        FullAnalysis& a = *tube.analysis;
        tube.interfaces.buffyCenterRow.set(100);
        tube.interfaces.tubeType = c.porcine ? BoxOInterfaces::HUMAN_BLOOD : BoxOInterfaces::PORCINE;
        a.platsLoc = 1020;
        a.lmsLoc = 1080;
        InterfaceFsm search(&a, tube.results);
        EXPECT_EQ(search.setPorcine(), c.porcine);
        if (c.porcine) {
            EXPECT_EQ(tube.interfaces.tubeType, BoxOInterfaces::PORCINE);
            EXPECT_GE(a.controlLoc, 1040);
            EXPECT_LT(a.controlLoc, 1060);
            EXPECT_EQ(a.pltControl->windowStart, 1020);
            EXPECT_EQ(a.pltControl->windowEnd, a.controlLoc + 1);
            EXPECT_EQ(a.controlLm->windowStart, a.controlLoc - 1);
            EXPECT_EQ(a.controlLm->windowEnd, 1080);
            EXPECT_TRUE(tube.debug.has(QStringLiteral("====================  It's a control!")));
        } else {
            EXPECT_EQ(tube.interfaces.tubeType, BoxOInterfaces::HUMAN_BLOOD);
            EXPECT_EQ(a.controlLoc, -1);
        }
    }
}

// The reference is the darker end of the profile, whichever side it lies on.
TEST(InterfaceSearchBuffy, PorcineReferenceIsTheDarkerEnd)
{
    // Platelets darker than the LM: a band at 0.79 of the LM but above 0.8 of the platelets.
    TubeLayout layout = controlBandLayout(0.79);
    layout.bands[1].colour = Colour{700, 700, 1500};
    TubeAnalysis tube(layout);
    FullAnalysis& a = *tube.analysis;
    tube.interfaces.buffyCenterRow.set(100);
    a.platsLoc = 1020;
    a.lmsLoc = 1080;
    InterfaceFsm search(&a, tube.results);
    EXPECT_FALSE(search.setPorcine());
}

TEST(InterfaceSearchBuffy, PorcineNeedsBothPoints)
{
    TubeAnalysis tube(controlBandLayout(0.5));
    tube.interfaces.tubeType = BoxOInterfaces::PORCINE;
    tube.analysis->platsLoc = 1020;
    InterfaceFsm search(tube.analysis.get(), tube.results);
    EXPECT_FALSE(search.setPorcine());
    EXPECT_EQ(tube.interfaces.tubeType, BoxOInterfaces::PORCINE);
}

// Synthetic controls are not supported: the question is asked and always answered no, so the
// tube type never becomes 2.
TEST(InterfaceSearchBuffy, SyntheticControlIsNeverRecognised)
{
    TubeAnalysis tube(controlBandLayout(1.0));
    InterfaceFsm search(tube.analysis.get(), tube.results);
    tube.interfaces.tubeType = BoxOInterfaces::HUMAN_BLOOD;
    EXPECT_FALSE(search.setSynthetic());
    EXPECT_EQ(tube.interfaces.tubeType, BoxOInterfaces::HUMAN_BLOOD);
    EXPECT_TRUE(tube.debug.has(QStringLiteral("CODE DOES NOT SUPPORT SYNTHETIC CONTROLS")));
}

namespace {

struct FillLineCase {
    const char* name;
    // Distances from the closure in millimetres; a negative one leaves the edge unset.
    double line1, line2, line3, line4;
    bool good;
};

}  // namespace

// Each edge against its range from the closure, then the spacing of the upper edges; two flags
// make the fill lines bad.
TEST(InterfaceSearchBuffy, FillLineCheck)
{
    const FillLineCase cases[] = {
        {"all inside", 41.8, 41.0, 37.5, 36.8, true},
        {"upper line's upper edge low", 40.6, 41.0, 36.9, 36.8, true},
        {"upper line's lower edge high", 41.8, 42.4, 37.5, 36.8, true},
        {"lower line's upper edge low", 41.0, 41.0, 35.9, 36.8, true},
        {"lower line's lower edge high", 41.8, 41.0, 37.5, 38.6, true},
        {"two edges out", 43.0, 41.0, 37.5, 35.0, false},
        {"one edge unset", 41.8, -1, 37.5, 36.8, true},
        {"two edges unset", 41.8, -1, 37.5, -1, false},
        {"upper edge unset, so no spacing either", -1, 41.0, 37.5, 36.8, false},
        // One edge out of its range and the upper edges 5.3 mm apart: two flags.
        {"one edge out, spacing too wide", 42.9, 41.0, 37.6, 39.0, false},
        {"spacing too wide alone", 42.9, 41.0, 37.6, 36.8, true},
        {"spacing too narrow alone", 40.9, 40.0, 37.8, 36.8, true},
        {"spacing too narrow and one edge out", 40.9, 42.5, 37.8, 36.8, false},
    };
    for (const FillLineCase& c : cases) {
        SCOPED_TRACE(c.name);
        TubeAnalysis tube(controlBandLayout(1.0));
        BoxOInterfaces& r = tube.interfaces;
        const double closure = 2400;
        r.closure.set(closure);
        const std::pair<TubeInterface*, double> edges[] = {
            {&r.fillLine1, c.line1}, {&r.fillLine2, c.line2}, {&r.fillLine3, c.line3}, {&r.fillLine4, c.line4}};
        for (const auto& [edge, mm] : edges)
            if (mm >= 0)
                edge->set(closure - mm * PPM);
        InterfaceFsm search(tube.analysis.get(), tube.results);
        EXPECT_EQ(search.goodFillLines(), c.good);
    }
}

// A buffy coat of 69 columns or fewer looks for the LM point just past the platelet point; a wider
// one from the fall into the LM band. Platelets bluer than the LM band tell the two apart: the
// narrow search finds its LM point among them.
TEST(InterfaceSearchBuffy, NarrowBuffyCoatSearchesTheLymphMonosFromThePlateletPoint)
{
    TubeLayout layout;
    layout.bands = {{0, Colour{2300, 2700, 1200}},     {1000, Colour{1800, 2000, 3000}, 3},
                    {1020, Colour{900, 1200, 1300}, 3}, {1050, Colour{2400, 1600, 1000}, 6},
                    {1150, Colour{700, 350, 200}, 3},   {2400, Colour{3000, 3900, 3000}, 3}};
    for (const int width : {69, 70}) {
        SCOPED_TRACE(width);
        TubeAnalysis tube(layout);
        FullAnalysis& a = *tube.analysis;
        tube.interfaces.centerRow.set(100);
        tube.interfaces.floatTop.set(1000 - 15);
        tube.interfaces.floatBottom.set(1000 + width + 20);
        a.pltPlasma->windowStart = 0;
        a.rbcGrans->windowEnd = 2591;
        InterfaceFsm search(&a, tube.results);
        search.setBuffyBoundaries();
        ASSERT_NE(a.platsLoc, -1);
        EXPECT_LT(a.platsLoc, 1020);
        if (width == 69)
            EXPECT_LT(a.lmsLoc, 1020);
        else
            EXPECT_GE(a.lmsLoc, 1020);
        EXPECT_GE(a.gransLoc, 1050);
    }
}

// A spun tube's classification chooses the interface search as the analysis step.
TEST(InterfaceSearchBuffy, SpunTubeChoosesTheInterfaceSearch)
{
    RenderedSearchTube tube(SpunTubeParams::typical(), 1);
    EXPECT_EQ(tube.analysis->tCheck(), FullAnalysis::ANALYZE);
    EXPECT_EQ(tube.interfaces.tubeType, BoxOInterfaces::HUMAN_BLOOD);
    EXPECT_NE(dynamic_cast<InterfaceFsm*>(tube.analysis->analyzer.get()), nullptr);
    EXPECT_EQ(FullAnalysis::getVersions().at(2), InterfaceFsm::_VERSION);
    EXPECT_EQ(InterfaceFsm::_VERSION, QStringLiteral("if.01.18.20170509"));
}

// The window closes around the first crossing of the level half way between the scan's two
// ends, rising or falling; a scan that never crosses it leaves the window.
TEST(InterfaceSearchBuffy, IdealizeNarrowsAroundTheHalfLevelCrossing)
{
    TubeAnalysis tube(controlBandLayout(1.0));
    InterfaceFsm search(tube.analysis.get(), tube.results);
    Interface& finder = *tube.analysis->lmPlt;
    const struct {
        std::vector<double> scan;
        short from, to;
        short start, end;
    } cases[] = {
        {{0, 0, 0, 10, 10, 10}, 0, 5, 1000 + 2 - 20, 1000 + 2 + 20},
        {{10, 10, 10, 10, 0, 0}, 1, 5, 1000 + 3 - 20, 1000 + 3 + 20},
        {{5, 5, 5, 5}, 0, 3, 900, 1100},
    };
    for (const auto& c : cases) {
        finder.windowStart = 900;
        finder.windowEnd = 1100;
        search.idealize(&finder, 1000, c.from, c.to, c.scan);
        EXPECT_EQ(finder.windowStart, c.start);
        EXPECT_EQ(finder.windowEnd, c.end);
    }
}
