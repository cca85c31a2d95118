// The whole analysis on the global thread pool: every rendered class to its code, step failures to 6.
#include "DebugCapture.h"

#include "PoolTask.h"
#include "cbc/OxelResultSet.h"
#include "ifinder/BoxOInterfaces.h"
#include "ifinder/ErrorCheck.h"
#include "ifinder/FullAnalysis.h"
#include "ifinder/ImageEnvironment.h"
#include "ifinder/RawImage.h"
#include "scene/SceneClasses.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <stdexcept>

namespace {

// True only when the set holds an error with this id and that error is active; an id the set does
// not hold counts as inactive instead of being dereferenced.
bool active(const OxelResultSet& results, OxelResultSet::errors id)
{
    return results.getError(id) && results.getError(id)->active();
}

// One frame of a renderer class in the tube window and its analysis, as a sample run builds them.
struct ClassTube {
    // The frame's initialiser uses environment, which is declared before frame and so is built
    // first; moving frame above environment would hand it an unbuilt environment.
    ClassTube(const QString& className, quint32 seed) : frame(2592, 200, 850, 0, environment)
    {
        const SceneClasses classes = SceneClasses::standard();
        const SceneClasses::Tube* tube = classes.tube(className);
        // An unknown class name fails this expectation but the tube is still built, with the frame
        // left unrendered.
        EXPECT_NE(tube, nullptr) << className.toStdString();
        if (tube)
            tube->render(seed, frame);
        // The analysis is made after rendering, on the members that this struct owns.
        analysis = std::make_unique<FullAnalysis>(&frame, interfaces, results, environment);
    }

    // full() on the global thread pool, waited for as the machine polls it.
    int runFull()
    {
        FullAnalysis* a = analysis.get();
        // The lambda holds only a raw pointer to the analysis; that is enough because result()
        // blocks until full() returns, while this tube is still alive.
        return runOnPool([a] { return a->full(); }).result();
    }

    // Declared first, so it is built before every other member and destroyed after all of them,
    // including the analysis.
    DebugCapture debug;
    ImageEnvironment environment{44.75};
    BoxOInterfaces interfaces;
    OxelResultSet results{QStringLiteral("sample")};
    RawImage frame;
    // Declared last, so it is destroyed first, before the frame, results and interfaces that it
    // was given.
    std::unique_ptr<FullAnalysis> analysis;
};

// A step that ends with a fixed code, or throws what it is given.
class ScriptedStep : public Analyzer {
public:
    ScriptedStep(FullAnalysis* owner, int code, bool throws = false) : Analyzer(owner), code(code), throws(throws) {}
    int start() override
    {
        // A std::out_of_range lets the last AnalyzeMapsTheStepsCodes case check that a step's
        // exception maps to ERROR, not to the code it would have returned.
        if (throws)
            throw std::out_of_range("scripted step");
        return code;
    }

private:
    int code;
    bool throws;
};

// An error check that lets an exception out of start(), as no step of its own does.
class ThrowingCheck : public ErrorCheck {
public:
    using ErrorCheck::ErrorCheck;
    // Throws an int rather than a std::exception, so eCheck passes only if it catches exceptions
    // of any type.
    int start() override { throw 1; }
};

// An error check whose count fails.
class FailingCount : public ErrorCheck {
public:
    using ErrorCheck::ErrorCheck;

protected:
    // Fails inside the protected count hook, leaving start() itself alone, so the failure reaches
    // eCheck from within the check's own run.
    void runCount() override { throw std::bad_alloc(); }
};

}  // namespace

TEST(FullAnalysisRun, EveryClassThatNeedsNoInterfaceSearchGivesItsCode)
{
    struct Case {
        const char* name;
        int code;
        int tubeType;  // -1: whatever the tube check left
        const char* line;
    };
    // Each of these classes ends before any interface search; the line is the debug message
    // expected among those the analysis emits.
    const Case cases[] = {
        {"empty_rotor", FullAnalysis::NO_TUBE, BoxOInterfaces::UNCLASSIFIED, "NO_TUBE\n"},
        {"unspun_tube", FullAnalysis::SPIN, -1, "SPIN\n"},
        {"float_not_descended", FullAnalysis::SPIN, -1, "SPIN\n"},
        {"reference_tube", FullAnalysis::LUMOGEN, BoxOInterfaces::LUMOGEN, "ANALYZE\n"},
        {"cal_rod", FullAnalysis::CALROD, BoxOInterfaces::CALROD, "ANALYZE\n"},
    };
    for (const Case& c : cases)
        for (quint32 seed : {1u, 2u, 3u}) {
            ClassTube tube(QLatin1String(c.name), seed);
            EXPECT_EQ(tube.runFull(), c.code) << c.name << " seed " << seed;
            if (c.tubeType >= 0) {
                EXPECT_EQ(tube.interfaces.tubeType, c.tubeType) << c.name;
            }
            EXPECT_TRUE(tube.debug.messages().contains(QLatin1String(c.line))) << c.name;
            // No count ran: the constructor's error stays.
            EXPECT_TRUE(active(tube.results, OxelResultSet::UNKNOWN_SAMPLE_ERROR)) << c.name;
            // Only the float_not_descended class may leave FLOAT_NOT_DESCENDED active, even though
            // unspun_tube ends with the same SPIN code.
            EXPECT_EQ(active(tube.results, OxelResultSet::FLOAT_NOT_DESCENDED),
                      QLatin1String(c.name) == QLatin1String("float_not_descended"))
                << c.name;
            // A Lumogen patch exists only after a LUMOGEN code, and a positive rod ppm only after
            // a CALROD code.
            EXPECT_EQ(tube.analysis->getPatch(Patch::LUMOGEN) != nullptr, c.code == FullAnalysis::LUMOGEN) << c.name;
            EXPECT_EQ(tube.analysis->getCalRodPPM() > 0, c.code == FullAnalysis::CALROD) << c.name;
        }
}

TEST(FullAnalysisRun, AnalyzeMapsTheStepsCodes)
{
    ClassTube tube(QStringLiteral("reference_tube"), 1);
    FullAnalysis& analysis = *tube.analysis;
    // With no analyzer installed, analyze() reports ERROR before any scripted step is tried.
    EXPECT_EQ(analysis.analyze(), FullAnalysis::ERROR);  // no step chosen yet
    struct Case {
        int code;
        bool throws;
        int result;
    };
    // Code 3 matches none of DONE, REPORTABLE or FAILED and must map to ERROR; the final case
    // returns DONE but throws first.
    const Case cases[] = {{Analyzer::DONE, false, FullAnalysis::NO_ERROR},
                          {Analyzer::REPORTABLE, false, FullAnalysis::REPORTABLE},
                          {Analyzer::FAILED, false, FullAnalysis::ERROR},
                          {3, false, FullAnalysis::ERROR},
                          {Analyzer::DONE, true, FullAnalysis::ERROR}};
    for (const Case& c : cases) {
        // Each case replaces the previous step, so the cases do not depend on one another.
        analysis.analyzer = std::make_unique<ScriptedStep>(&analysis, c.code, c.throws);
        EXPECT_EQ(analysis.analyze(), c.result) << c.code << " " << c.throws;
    }
    EXPECT_TRUE(tube.debug.messages().contains(QStringLiteral("Reportable Error\n")));
}

TEST(FullAnalysisRun, ErrorCheckFailuresAndEscapingExceptionsGiveAnError)
{
    ClassTube tube(QStringLiteral("reference_tube"), 1);
    FullAnalysis& analysis = *tube.analysis;
    analysis.errorCheck = std::make_unique<ThrowingCheck>(&analysis);
    EXPECT_EQ(analysis.eCheck(), FullAnalysis::ERROR);
    analysis.errorCheck = std::make_unique<FailingCount>(&analysis);
    EXPECT_EQ(analysis.eCheck(), FullAnalysis::ERROR);
    // Both failing checks leave the generic message, and neither may log a pass.
    EXPECT_TRUE(tube.debug.messages().contains(QStringLiteral("Generic Error Checking Error\n")));
    EXPECT_FALSE(tube.debug.messages().contains(QStringLiteral("Error check passed\n")));
}

TEST(FullAnalysisRun, FramesWithoutATubeImageEndWithACodeOnTheWorker)
{
    struct Case {
        const char* what;
        short width;
        short height;
        bool filled;
    };
    // A frame far smaller than a tube, and a frame whose pixels never came (the image stays empty).
    const Case cases[] = {{"20 x 10 frame", 20, 10, true}, {"frame without pixels", 2592, 200, false}};
    for (const Case& c : cases) {
        DebugCapture debug;
        ImageEnvironment environment{44.75};
        BoxOInterfaces interfaces;
        OxelResultSet results{QStringLiteral("sample")};
        RawImage frame(c.width, c.height, 850, 0, environment);
        if (c.filled)
            for (int i = 0; i < c.width * c.height; ++i)
                frame.append(2000);
        frame.setBayer(RawImage::gr);
        FullAnalysis analysis(&frame, interfaces, results, environment);
        FullAnalysis* a = &analysis;
        const int code = runOnPool([a] { return a->full(); }).result();
        // Both frames must end with ERROR on the pool worker without a count, so the constructor's
        // UNKNOWN_SAMPLE_ERROR stays active.
        EXPECT_EQ(code, FullAnalysis::ERROR) << c.what;
        EXPECT_TRUE(active(results, OxelResultSet::UNKNOWN_SAMPLE_ERROR)) << c.what;
    }
}

TEST(FullAnalysisRun, SpunHumanAndPorcineTubesAreSearchedCheckedAndCounted)
{
    for (const char* name : {"spun_tube", "porcine_tube"})
        for (quint32 seed : {1u, 2u, 3u}) {
            ClassTube tube(QLatin1String(name), seed);
            const bool porcine = QLatin1String(name) == QLatin1String("porcine_tube");
            EXPECT_EQ(tube.runFull(), FullAnalysis::NO_ERROR) << name << " seed " << seed;
            EXPECT_EQ(tube.interfaces.tubeType, porcine ? int(BoxOInterfaces::PORCINE) : int(BoxOInterfaces::HUMAN_BLOOD))
                << name << " seed " << seed;
            EXPECT_TRUE(tube.debug.messages().contains(QStringLiteral("Error check passed\n"))) << name;
            // The count ran and cleared the constructor's error.
            EXPECT_FALSE(active(tube.results, OxelResultSet::UNKNOWN_SAMPLE_ERROR)) << name << " seed " << seed;
            // A positive HCT shows that the count wrote a result;
            // AFailingErrorCheckOrCountOfASpunTubeGivesAnError expects -1 when it did not run.
            EXPECT_GT(tube.results.getResult(OxelResultSet::HCT)->get(), 0.0) << name << " seed " << seed;
        }
}

TEST(FullAnalysisRun, AFailingErrorCheckOrCountOfASpunTubeGivesAnError)
{
    // Failure 0 makes start() throw and failure 1 makes the count throw; each must end with ERROR.
    for (int failure = 0; failure < 2; ++failure) {
        ClassTube tube(QStringLiteral("spun_tube"), 1);
        FullAnalysis* a = tube.analysis.get();
        if (failure == 0)
            a->errorCheck = std::make_unique<ThrowingCheck>(a);
        else
            a->errorCheck = std::make_unique<FailingCount>(a);
        EXPECT_EQ(tube.runFull(), FullAnalysis::ERROR) << failure;
        EXPECT_TRUE(active(tube.results, OxelResultSet::UNKNOWN_SAMPLE_ERROR)) << failure;
        // -1 is the HCT the result set holds when no count has replaced it.
        EXPECT_EQ(tube.results.getResult(OxelResultSet::HCT)->get(), -1.0) << failure;
    }
}
