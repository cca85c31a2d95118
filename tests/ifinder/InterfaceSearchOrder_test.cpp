// The interface search's order, its sample errors and its results, with scripted finders.
#include "DebugCapture.h"
#include "ScriptedFinders.h"

#include "cbc/OxelError.h"
#include "cbc/OxelResultSet.h"
#include "ifinder/ImageEnvironment.h"
#include "ifinder/InterfaceFsm.h"
#include "ifinder/RawImage.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

namespace {

constexpr double PPM = 44.75;

// One analysis of a flat grey frame whose finders are all scripted. The float top is found but
// leaves its record unset, so the buffy-coat step has no float to measure from and changes
// nothing. The result set is built under the given errorControl.
struct ScriptedSearch {
    // The frame is 2592 columns by 200 rows; it can take `environment` here only because
    // `environment` is declared before `frame` and so is already built.
    explicit ScriptedSearch(const QString& errorControl) : frame(2592, 200, 0, 0, environment)
    {
        // The static control is set before the result set is built, so the new set is built under
        // it. It stays set for any later ScriptedSearch that does not set it again.
        OxelResultSet::errorControl = errorControl;
        results = std::make_unique<OxelResultSet>(QStringLiteral("sample"));
        // 2592 × 200 = 518,400 pixels, all at 1000, give a flat frame; every found position comes
        // from the scripts, not the image.
        for (int i = 0; i < 2592 * 200; ++i)
            frame.append(1000);
        frame.setBayer(RawImage::gr);
        // The analysis keeps the frame's address along with `interfaces` and `results`. All three
        // members are declared before `analysis`, so they outlive it.
        analysis = std::make_unique<FullAnalysis>(&frame, interfaces, *results, environment);

        BoxOInterfaces& r = interfaces;
        FullAnalysis& a = *analysis;
        // Each finder is given its entry in `scripts` (std::map element references stay valid) and
        // the record it fills. Its name lands in `calls` when run, so later edits to `scripts`
        // still reach it.
        scriptFinder(a.floatTop, "floatTop", calls, scripts["floatTop"], &r.floatTop, a);
        scriptFinder(a.topFallingFillLine, "fillLine1", calls, scripts["fillLine1"], &r.fillLine1, a);
        scriptFinder(a.topRisingFillLine, "fillLine2", calls, scripts["fillLine2"], &r.fillLine2, a);
        scriptFinder(a.bottomFallingFillLine, "fillLine3", calls, scripts["fillLine3"], &r.fillLine3, a);
        scriptFinder(a.bottomRisingFillLine, "fillLine4", calls, scripts["fillLine4"], &r.fillLine4, a);
        scriptFinder(a.meniscus, "meniscus", calls, scripts["meniscus"], &r.meniscus, a);
        scriptFinder(a.floatBottom, "floatBottom", calls, scripts["floatBottom"], &r.floatBottom, a);
        scriptFinder(a.closure, "closure", calls, scripts["closure"], &r.closure, a);
        scriptFinder(a.pltPlasma, "pltPlasma", calls, scripts["pltPlasma"], &r.pltPlasma, a);
        scriptFinder(a.lmPlt, "lmPlt", calls, scripts["lmPlt"], &r.lmPlt, a);
        scriptFinder(a.pltControl, "pltControl", calls, scripts["pltControl"], &r.pltControl, a);
        scriptFinder(a.controlLm, "controlLm", calls, scripts["controlLm"], &r.controlLm, a);
        scriptFinder(a.bottomOfLms, "bottomOfLms", calls, scripts["bottomOfLms"], &r.bottomOfLms, a);
        scriptFinder(a.topOfGrans, "topOfGrans", calls, scripts["topOfGrans"], &r.topOfGrans, a);
        scriptFinder(a.rbcGrans, "rbcGrans", calls, scripts["rbcGrans"], &r.rbcGrans, a);
        // The window starts at the whole frame width; the search itself moves the start, which
        // ClosureWindowStartsPastTheFloatBottom checks.
        a.closure->windowStart = 0;
        a.closure->windowEnd = 2591;

        // Scripted positions are in columns. topOfGrans (1356) differs from bottomOfLms (1360), so
        // the granulocyte tests can tell which finder filled topOfGrans.
        scripts["meniscus"].value = 200;
        scripts["floatBottom"].value = 2053;
        scripts["pltPlasma"].value = 1280;
        scripts["pltControl"].value = 1300;
        scripts["controlLm"].value = 1320;
        scripts["lmPlt"].value = 1324;
        scripts["bottomOfLms"].value = 1360;
        scripts["topOfGrans"].value = 1356;
        scripts["rbcGrans"].value = 1400;
        // The default closure at 2400 puts the fill lines at about 529.45, 565.25, 721.875 and
        // 753.2.
        placeClosure(2400);
    }

    // The closure at `column` with the fill lines where they belong from it.
    void placeClosure(double column)
    {
        scripts["closure"].value = column;
        // Each offset is a fixed distance times PPM, e.g. 41.8 × 44.75 = 1870.55 columns, giving
        // 2400 − 1870.55 = 529.45 for fillLine1.
        scripts["fillLine1"].value = column - 41.8 * PPM;
        scripts["fillLine2"].value = column - 41.0 * PPM;
        scripts["fillLine3"].value = column - 37.5 * PPM;
        scripts["fillLine4"].value = column - 36.8 * PPM;
    }

    // tubeType is set before the search starts, and a new InterfaceFsm is built on each call. The
    // return value is the Analyzer status from start().
    int run(int tubeType, bool pltsFail = false)
    {
        interfaces.tubeType = tubeType;
        InterfaceFsm search(analysis.get(), *results);
        // With this set, the "no platelet point" case shows the pltPlasma finder is skipped and
        // errors 17 and 6 are set.
        search.inPltsFail = pltsFail;
        return search.start();
    }

    // The search's own sample errors that are active.
    std::set<int> searchErrors() const
    {
        std::set<int> ids;
        // Only these ids are checked, so errors outside the list never show up in a case's
        // expected set.
        for (int id : {6, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 54, 55, 56}) {
            // getError may give null for an id; only a non-null error that is active is counted.
            const OxelError* error = results->getError(OxelResultSet::errors(id));
            if (error && error->active())
                ids.insert(id);
        }
        return ids;
    }

    // The tests call has() on this to check for text the search writes to debug output.
    DebugCapture debug;
    ImageEnvironment environment{PPM};
    BoxOInterfaces interfaces;
    std::unique_ptr<OxelResultSet> results;
    RawImage frame;
    std::unique_ptr<FullAnalysis> analysis;
    std::map<QString, FinderScript> scripts;
    QStringList calls;
};

// These eight always run first and in this order in every case below, before any blood-layer
// finder.
const QStringList landmarks{"floatTop",  "fillLine1",   "fillLine2", "fillLine3",
                            "fillLine4", "meniscus", "floatBottom", "closure"};
// A human tube never calls pltControl, controlLm or topOfGrans, so it makes 12 calls.
const QStringList humanOrder = landmarks + QStringList{"pltPlasma", "lmPlt", "bottomOfLms", "rbcGrans"};
// A porcine control adds the control-band finders and its own topOfGrans, making 14 calls.
const QStringList porcineOrder =
    landmarks + QStringList{"pltPlasma", "pltControl", "controlLm", "bottomOfLms", "topOfGrans", "rbcGrans"};

// One table row: the setup change, the expected `calls` list and the expected active error ids.
// pltsFail defaults to false.
struct OrderCase {
    const char* name;
    int tubeType;
    std::function<void(ScriptedSearch&)> change;
    QStringList order;
    std::set<int> errors;
    bool pltsFail = false;
};

// Only `found` changes; the script's value stays, so the finder reports no result rather than a
// moved one.
void missing(ScriptedSearch& s, const char* finder)
{
    s.scripts[finder].found = false;
}

}  // namespace

// With no terminal error every finder runs in its order, whatever fails, and each failure or
// out-of-bounds landmark sets its own error.
TEST(InterfaceSearchOrder, OrderAndErrorsOfEachFailure)
{
    // Each case changes one thing from the defaults, so any error in it comes from that change
    // alone.
    const OrderCase cases[] = {
        {"human tube", 0, [](ScriptedSearch&) {}, humanOrder, {}},
        {"no float top", 0, [](ScriptedSearch& s) { missing(s, "floatTop"); }, humanOrder, {18}},
        {"no meniscus", 0, [](ScriptedSearch& s) { missing(s, "meniscus"); }, humanOrder, {19}},
        {"meniscus at its bound", 0, [](ScriptedSearch& s) { s.scripts["meniscus"].value = 525.4555; }, humanOrder, {}},
        {"meniscus past its bound", 0, [](ScriptedSearch& s) { s.scripts["meniscus"].value = 525.46; }, humanOrder, {56}},
        {"no float bottom", 0, [](ScriptedSearch& s) { missing(s, "floatBottom"); }, humanOrder, {11}},
        // The fill lines are measured from the closure too.
        {"no closure", 0, [](ScriptedSearch& s) { missing(s, "closure"); }, humanOrder, {10, 20}},
        {"closure too high", 0, [](ScriptedSearch& s) { s.placeClosure(2353.0); }, humanOrder, {54}},
        {"closure at its low bound", 0, [](ScriptedSearch& s) { s.placeClosure(2353.085); }, humanOrder, {}},
        {"closure at its high bound", 0, [](ScriptedSearch& s) { s.placeClosure(2520.565); }, humanOrder, {}},
        {"closure too low", 0, [](ScriptedSearch& s) { s.placeClosure(2520.6); }, humanOrder, {55}},
        {"one fill-line edge lost", 0, [](ScriptedSearch& s) { missing(s, "fillLine4"); }, humanOrder, {}},
        {"two fill-line edges lost", 0,
         [](ScriptedSearch& s) {
             // Losing one fill-line edge sets nothing, but losing two sets error 20.
             missing(s, "fillLine4");
             missing(s, "fillLine2");
         },
         humanOrder, {20}},
        {"no platelets/plasma", 0, [](ScriptedSearch& s) { missing(s, "pltPlasma"); }, humanOrder, {17}},
        {"no platelet point", 0, [](ScriptedSearch&) {},
         landmarks + QStringList{"lmPlt", "bottomOfLms", "rbcGrans"}, {17, 6}, true},
        {"no LM/platelets", 0, [](ScriptedSearch& s) { missing(s, "lmPlt"); }, humanOrder, {14}},
        {"no grans/LM", 0, [](ScriptedSearch& s) { missing(s, "bottomOfLms"); }, humanOrder, {13}},
        {"no red cells/grans", 0, [](ScriptedSearch& s) { missing(s, "rbcGrans"); }, humanOrder, {12}},
        {"porcine control", 1, [](ScriptedSearch&) {}, porcineOrder, {}},
        {"porcine, no control/platelets", 1, [](ScriptedSearch& s) { missing(s, "pltControl"); }, porcineOrder, {16}},
        {"porcine, no LM/control", 1, [](ScriptedSearch& s) { missing(s, "controlLm"); }, porcineOrder, {15}},
        {"porcine, no top of grans", 1, [](ScriptedSearch& s) { missing(s, "topOfGrans"); }, porcineOrder, {13}},
        {"porcine with the LM boundary before the control band", 1,
         [](ScriptedSearch& s) { s.scripts["bottomOfLms"].value = 1310; }, porcineOrder + QStringList{"lmPlt"}, {}},
        {"dark LM, no LM/platelets", 1,
         [](ScriptedSearch& s) {
             // The LM boundary moves below the control band and lmPlt is also lost, so the turn
             // back to human and error 14 happen together.
             s.scripts["bottomOfLms"].value = 1310;
             missing(s, "lmPlt");
         },
         porcineOrder + QStringList{"lmPlt"}, {14}},
    };
    // Each case gets a fresh ScriptedSearch, because finders, results and `calls` keep state from
    // a run.
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Under "NONE" no error is terminal, so every case must run its whole order and end DONE.
        ScriptedSearch search(QStringLiteral("NONE"));
        c.change(search);
        EXPECT_EQ(search.run(c.tubeType, c.pltsFail), Analyzer::DONE);
        EXPECT_EQ(search.calls, c.order);
        EXPECT_EQ(search.searchErrors(), c.errors);
    }
}

// Bad fill lines are the one terminal error of the search: in a result set that keeps the
// catalogue's flags they end it before the platelet finders; the first set built keeps none.
TEST(InterfaceSearchOrder, BadFillLinesEndTheSearchOnlyWhereTerminal)
{
    {
        // Under "FULL", losing fillLine1 and fillLine3 stops the search right after the eight
        // landmarks with REPORTABLE.
        ScriptedSearch search(QStringLiteral("FULL"));
        missing(search, "fillLine1");
        missing(search, "fillLine3");
        EXPECT_EQ(search.run(0), Analyzer::REPORTABLE);
        EXPECT_EQ(search.calls, landmarks);
        EXPECT_EQ(search.searchErrors(), (std::set<int>{20}));
    }
    {
        // The same two losses under "NONE" set the same error, yet the search runs every finder.
        ScriptedSearch search(QStringLiteral("NONE"));
        missing(search, "fillLine1");
        missing(search, "fillLine3");
        EXPECT_EQ(search.run(0), Analyzer::DONE);
        EXPECT_EQ(search.calls, humanOrder);
    }
}

// The other errors of the search are not terminal even where the flags are kept.
TEST(InterfaceSearchOrder, OtherErrorsLetTheSearchGoOnUnderFullControl)
{
    ScriptedSearch search(QStringLiteral("FULL"));
    // Seven finders fail here; with the closure and fill lines intact, none of their errors stops
    // the search.
    for (const char* finder : {"floatTop", "meniscus", "floatBottom", "pltPlasma", "lmPlt", "bottomOfLms", "rbcGrans"})
        missing(search, finder);
    EXPECT_EQ(search.run(0), Analyzer::DONE);
    EXPECT_EQ(search.calls, humanOrder);
    EXPECT_EQ(search.searchErrors(), (std::set<int>{11, 12, 13, 14, 17, 18, 19}));
}

TEST(InterfaceSearchOrder, AnExceptionEndsTheSearchWithTen)
{
    ScriptedSearch search(QStringLiteral("NONE"));
    // The closure finder throws, so the search ends FAILED and no finder after the closure is
    // called.
    search.scripts["closure"].throws = true;
    EXPECT_EQ(search.run(0), Analyzer::FAILED);
    EXPECT_EQ(search.calls.last(), QStringLiteral("closure"));
}

// The closure is searched from 50 columns past the float bottom, which an unfound float bottom
// leaves at -1.
TEST(InterfaceSearchOrder, ClosureWindowStartsPastTheFloatBottom)
{
    {
        ScriptedSearch search(QStringLiteral("NONE"));
        search.run(0);
        // The scripted float bottom 2053 plus 50 gives 2103; the window's end is left at 2591.
        EXPECT_EQ(search.analysis->closure->windowStart, 2103);
        EXPECT_EQ(search.analysis->closure->windowEnd, 2591);
    }
    {
        ScriptedSearch search(QStringLiteral("NONE"));
        missing(search, "floatBottom");
        search.run(0);
        // The unfound float bottom reads −1, and −1 + 50 = 49.
        EXPECT_EQ(search.analysis->closure->windowStart, 49);
    }
}

// A blood tube's two granulocyte places hold one finder and "Top of Grans" is "Bottom of Lms";
// a porcine control keeps both.
TEST(InterfaceSearchOrder, GranulocyteFindersMergeForABloodTubeOnly)
{
    {
        ScriptedSearch search(QStringLiteral("NONE"));
        search.run(0);
        // Both members point at one finder object, so a human tube runs only one granulocyte
        // finder.
        EXPECT_EQ(search.analysis->topOfGrans.get(), search.analysis->bottomOfLms.get());
        // The result is 1360, the bottomOfLms script's value, not topOfGrans's 1356.
        EXPECT_EQ(search.interfaces.topOfGrans.get(), 1360);
        EXPECT_EQ(search.interfaces.topOfGrans.name(), QStringLiteral("Bottom of Lms"));
        EXPECT_TRUE(search.debug.has(QStringLiteral("BUFFY WINDOW: ")));
        EXPECT_FALSE(search.debug.has(QStringLiteral("control band")));
    }
    {
        ScriptedSearch search(QStringLiteral("NONE"));
        search.run(1);
        EXPECT_NE(search.analysis->topOfGrans.get(), search.analysis->bottomOfLms.get());
        // Here topOfGrans keeps its own scripted 1356.
        EXPECT_EQ(search.interfaces.topOfGrans.get(), 1356);
        EXPECT_EQ(search.interfaces.topOfGrans.name(), QStringLiteral("Top of Grans"));
        EXPECT_EQ(search.interfaces.tubeType, BoxOInterfaces::PORCINE);
        EXPECT_TRUE(search.debug.has(QStringLiteral("control band")));
    }
}

// A supposed control whose LM boundary lies before the control band is a human tube.
TEST(InterfaceSearchOrder, DarkLymphMonoBandTurnsBackToHuman)
{
    ScriptedSearch search(QStringLiteral("NONE"));
    // 1310 lies below controlLm's 1320 and pltControl's 1300, so the LM boundary comes before the
    // control band.
    search.scripts["bottomOfLms"].value = 1310;
    search.run(1);
    EXPECT_EQ(search.interfaces.tubeType, BoxOInterfaces::HUMAN_BLOOD);
    EXPECT_EQ(search.analysis->topOfGrans.get(), search.analysis->bottomOfLms.get());
    // After the turn to human, the merged finder gives topOfGrans the 1310 from bottomOfLms.
    EXPECT_EQ(search.interfaces.topOfGrans.get(), 1310);
    // lmPlt is run once more after the porcine order and finds its scripted 1324.
    EXPECT_EQ(search.interfaces.lmPlt.get(), 1324);
    EXPECT_TRUE(search.debug.has(QStringLiteral("Dark LM identified as porcine -- fixing")));
}
