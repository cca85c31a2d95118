// The analysis machine against the simulated camera and the scene in the rotor: the count of a
// spun tube, the bypass, the skew repositions and what follows when they run out, a thrown tube,
// the failed label check's error, the copies and the lid opened mid-run.
#include "TubeMachineRig.h"

#include "fsm/AnalysisFsm.h"
#include "ifinder/FullAnalysis.h"

#include <QDir>

#include <vector>

namespace {

// Runs the analysis machine on the tube rig with the label check already passed.
class Analysis : public TubeMachineRig {
protected:
    void SetUp() override
    {
        TubeMachineRig::SetUp();
        // The sample run has passed the label check.
        sample().eqc1Passed = sample().eqc2Passed = sample().eqc3Passed = true;
    }
};

TEST_F(Analysis, ASpunTubeIsCountedIntoTheSampleRecord)
{
    // With this setting and the storage directory present, the run also writes a copy of its raw
    // image under Oxel::INTERNAL_USB_PATH, with the name checked below.
    configure("<camera.usb.internal value=\"true\"/>\n");
    root.makeDir(QStringLiteral("/mnt/storage"));
    setTube(QStringLiteral("spun_tube"));
    auto machine = make<AnalysisFsm>();
    EXPECT_EQ(tickToEnd(*machine), AnalysisFsm::ANALYSIS_CBC);
    const OxelResult* hct = sample().cbcResults.getResult(OxelResultSet::HCT);
    EXPECT_GT(hct->get(), 0) << "the count is in the record";
    EXPECT_GT(sample().interfaces.closure.get(), 0);
    EXPECT_FALSE(errorActive(OxelResultSet::SKEW_ERROR));
    EXPECT_FALSE(errorActive(OxelResultSet::EQC_FAILURE));
    // A straight tube is never re-indexed.
    EXPECT_EQ(motor.codes().count(Motor::CaptureIndex), 0);
    EXPECT_TRUE(QFile::exists(PathRoot::map(QStringLiteral("/root/data/analysis.raw"))));
    EXPECT_EQ(rawFiles(Oxel::INTERNAL_USB_PATH), QStringList{QStringLiteral("000000000_260304050607S-1_analyze.raw")});
    EXPECT_TRUE(log.contains(QStringLiteral("Tube analysis time = ")));
    EXPECT_TRUE(faults.isEmpty());
}

TEST_F(Analysis, BypassEndsOnTheSecondTickWithoutAnImage)
{
    configure("<fsm.analysis.bypass value=\"true\"/>\n");
    // The error is set before the run to show that a bypass leaves the result set untouched.
    sample().cbcResults.setError(OxelResultSet::NO_MENISCUS);
    auto machine = make<AnalysisFsm>();
    int exitCode = -1;
    EXPECT_EQ(machine->fsm(NO_MSG, exitCode), FsmBase::FSM_RUNNING);
    EXPECT_EQ(machine->fsm(NO_MSG, exitCode), FsmBase::FSM_DONE);
    EXPECT_EQ(exitCode, AnalysisFsm::ANALYSIS_BYPASSED);
    EXPECT_TRUE(motor.commands.isEmpty());
    EXPECT_TRUE(errorActive(OxelResultSet::NO_MENISCUS)) << "the result set is left as it was";
}

TEST_F(Analysis, ASkewedTubeIsRepositionedAndStillSkewedEndsWithItsErrorKept)
{
    struct Case {
        const char* name;
        const char* repositions;
        bool straightenedAfterFirst;
        std::vector<int> windows;
        bool skewKept;
    };
    const Case cases[] = {
        {"skewed for good", "2", false, {1, 2}, true},
        {"no repositions allowed", "0", false, {}, true},
        {"straightened by the first re-index", "2", true, {1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        configure(QByteArray("<err.analysis.repositions value=\"") + c.repositions + "\"/>\n");
        setTube(SkewedTube::SPUN);
        motor.commands.clear();
        faults.clear();
        auto machine = make<AnalysisFsm>();
        // The depth is measured after make, so each reposition window is counted relative to this
        // value.
        const int baseDepth = lcd.windepth;
        std::vector<int> windows;
        int exitCode = -1;
        // The loop runs each time the machine enters TRY_AGAIN and records its reposition count.
        // With 2 allowed and the tube skewed for good, the counts are 1 and 2, and the run then
        // ends keeping SKEW_ERROR and fault 605.
        while (tickUntil(*machine, [&] { return machine->currentState() == AnalysisFsm::TRY_AGAIN; }, exitCode)) {
            windows.push_back(machine->repositions());
            EXPECT_EQ(lcd.windepth, baseDepth + 1) << "one reposition window at a time";
            // Swapping in a straight tube lets the re-imaged tube pass after the first re-index.
            if (c.straightenedAfterFirst)
                setTube(QStringLiteral("spun_tube"));
            int ignored = -1;
            // The machine is ticked out of TRY_AGAIN before the next entry is looked for, so one
            // reposition is never counted twice.
            ASSERT_TRUE(tickUntil(*machine, [&] { return machine->currentState() != AnalysisFsm::TRY_AGAIN; }, ignored));
        }
        EXPECT_EQ(exitCode, AnalysisFsm::ANALYSIS_CBC);
        EXPECT_EQ(windows, c.windows);
        EXPECT_EQ(lcd.windepth, baseDepth) << "the reposition window is closed";
        // Each reposition sends exactly one CaptureIndex.
        EXPECT_EQ(motor.codes().count(Motor::CaptureIndex), int(c.windows.size()));
        EXPECT_EQ(errorActive(OxelResultSet::SKEW_ERROR), c.skewKept);
        // An empty list is compared by isEmpty(): Qt's QList<int> comparison hands memcmp a null
        // pointer for an empty list, which UBSan reports.
        if (c.skewKept)
            EXPECT_EQ(faults, QList<int>{605});
        else
            EXPECT_TRUE(faults.isEmpty());
    }
}

TEST_F(Analysis, ATubeMissingFromTheImageIsMarkedThrown)
{
    // With no tube in the scene, the analysis marks the tube thrown, and the error is terminal.
    setTube(QStringLiteral("empty_rotor"));
    auto machine = make<AnalysisFsm>();
    EXPECT_EQ(tickToEnd(*machine), AnalysisFsm::ANALYSIS_CBC);
    EXPECT_TRUE(errorActive(OxelResultSet::TUBE_THROWN));
    EXPECT_TRUE(sample().cbcResults.getError(OxelResultSet::TUBE_THROWN)->terminal());
}

TEST_F(Analysis, AFailedLabelCheckKeepsItsErrorThroughTheAnalysis)
{
    const struct {
        bool eqc[3];
        bool error;
    } cases[] = {
        {{true, true, true}, false},
        {{false, true, true}, true},
        {{true, false, true}, true},
        {{true, true, false}, true},
    };
    setTube(QStringLiteral("spun_tube"));
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.eqc[0] << c.eqc[1] << c.eqc[2]);
        // The result set is reset between cases, so one case's error cannot leak into the next.
        sample().cbcResults.init();
        sample().eqc1Passed = c.eqc[0];
        sample().eqc2Passed = c.eqc[1];
        sample().eqc3Passed = c.eqc[2];
        // The error is set before the run, the way the failed label check leaves it.
        if (c.error)
            sample().cbcResults.setError(OxelResultSet::EQC_FAILURE);
        auto machine = make<AnalysisFsm>();
        EXPECT_EQ(tickToEnd(*machine), AnalysisFsm::ANALYSIS_CBC);
        EXPECT_EQ(errorActive(OxelResultSet::EQC_FAILURE), c.error);
        // The count fixes the white count and both percentages as valid; the error hides them
        // with the other six.
        OxelResultSet& results = sample().cbcResults;
        EXPECT_TRUE(results.getResult(OxelResultSet::WBC)->validityLocked);
        // HCT through PLYMPHS are all hidden when the error is set. Without it, WBC is valid.
        for (int p = OxelResultSet::HCT; p <= OxelResultSet::PLYMPHS; ++p) {
            OxelResult* result = results.getResult(OxelResultSet::param(p));
            if (c.error) {
                EXPECT_EQ(result->getValidity(), OxelResult::NoReport) << result->name();
            } else if (p == OxelResultSet::WBC) {
                EXPECT_EQ(result->getValidity(), OxelResult::Valid);
            }
        }
    }
}

TEST_F(Analysis, TheLidOpenedMidRunEndsAtOnceAndLeavesTheWorkToTheCleanUpOwner)
{
    setTube(QStringLiteral("spun_tube"));
    struct Case {
        const char* name;
        int openIn;
    };
    for (const Case& c : {Case{"while the image is taken", AnalysisFsm::ANALYSIS_TUBE_IMAGE},
                          Case{"while the worker analyses", AnalysisFsm::ANALYSIS_CBC}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(setLid(false));
        faults.clear();
        auto machine = make<AnalysisFsm>();
        int exitCode = -1;
        // The machine is brought into the chosen state, then ticked once more so it is working
        // inside it before the lid opens.
        ASSERT_TRUE(tickUntil(*machine, [&] { return machine->currentState() == c.openIn; }, exitCode));
        machine->fsm(NO_MSG, exitCode);
        ASSERT_TRUE(setLid(true));
        EXPECT_EQ(machine->fsm(NO_MSG, exitCode), FsmBase::FSM_DONE) << "on the tick that finds the lid open";
        EXPECT_EQ(exitCode, AnalysisFsm::DOOR_OPEN);
        EXPECT_EQ(faults, QList<int>{603});
        // The machine is destroyed before the pending release is polled, so its work has passed to
        // the shared clean-up owner.
        machine.reset();
        // The clean-up owner is polled until nothing it holds is pending.
        EXPECT_TRUE(waitUntil([] {
            DeferredRelease::shared().poll();
            return DeferredRelease::shared().pending() == 0;
        }, BOARD_WAIT_MS));
    }
    // The lid is left shut once both cases are done.
    ASSERT_TRUE(setLid(false));
}

}  // namespace
