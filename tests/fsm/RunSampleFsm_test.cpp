// The sample run machine on its own: the roads it takes with the tube check bypassed, the label
// check, the stamping of the sample record, the run button, the lid, and the label pass flags.
#include "CameraMachineRig.h"

#include "fsm/CalFsm.h"
#include "fsm/DeferredRelease.h"
#include "fsm/RunSampleFsm.h"
#include "platform/Platform.h"
#include "support/FaultLog.h"

#include <QFile>

#include <memory>
#include <vector>

namespace {

// Fixture that drives one RunSampleFsm by hand against the rig's simulated drive, temperature
// sensor and clock; each test writes its configuration, builds a fresh machine with start() and
// ticks it itself, with no chain to pick a next machine.
class RunSample : public CameraMachineRig {
protected:
    void SetUp() override
    {
        CameraMachineRig::SetUp();
        // With the drive enabled and every command reported complete, the machine can pass its
        // drive steps without waiting; tests that need it to wait clear `enabled` themselves.
        motor.enabled = true;
        motor.completeAll = true;
        // The stamping test expects these two readings copied into the sample record as 77.0f and
        // 88.0f.
        tempSense.intake = 77;
        tempSense.exhaust = 88;
        // The label check looks at the window where the scene draws the label.
        const auto w = RotorScene::LABEL_WINDOW;
        machineData->calRect.set(w.firstRow, w.firstCol, w.height, w.width);
        // Made before any run so the label check can store calcheck.raw there; the last test
        // checks that the file exists.
        root.makeDir(Oxel::IMAGE_STORAGE_PATH);
        configure();
    }
    void TearDown() override
    {
        // The machine goes first so that anything it handed to DeferredRelease is queued; the poll
        // then has to leave nothing pending, or the test fails here.
        machine.reset();
        DeferredRelease::shared().poll();
        EXPECT_EQ(DeferredRelease::shared().pending(), 0);
        config.clean();
        // Cleared so the next test cannot read through a list pointer left by this one.
        Config::configFileList = nullptr;
        CameraMachineRig::TearDown();
    }
    // The configuration: the tube check bypassed, then `more` elements.
    void configure(const QByteArray& more = QByteArray())
    {
        // Cleared first so elements from an earlier case's `more` do not carry over into this one.
        config.clean();
        QFile out(root.makeDir(QStringLiteral("/root/config")) + QStringLiteral("/configout.xml"));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // `more` must end with its own newline, as every caller's elements do; with no `more` the
        // file holds only the tube check bypass.
        out.write("<config>\n<fsm.sample.tubeCheckBypass value=\"true\"/>\n" + more + "</config>\n");
        out.close();
        config.init(Oxel::configFileList);
        Oxel& o = oxel.oxel();
        o.sampleData.config = &config;
        // The sample record is pointed at the configuration just read and initialised again; tests
        // that configure per case do this before each start().
        o.sampleData.initialize();
    }
    void start()
    {
        // Cleared here so `faults` holds only the codes raised by the machine built below.
        faults.clear();
        machine = std::make_unique<RunSampleFsm>(&oxel.oxel());
        // Each raised code is kept as an int, so tests compare whole lists such as {607}, and a
        // second raise of the same code would show as a second entry.
        QObject::connect(machine.get(), &FsmBase::fault, [this](e_fault code, const QString&) { faults.push_back(int(code)); });
        machine->init();
    }
    // Moves test time 50 ms before the machine runs, so every tick sees a later clock; a test that
    // reads the clock between ticks sees the time the previous tick ran at.
    FsmBase::e_fsm_result tick(e_msg msg = NO_MSG)
    {
        clock.advance(std::chrono::milliseconds(50));
        // Reset so that a code read after this tick can only have been written by this tick's
        // call.
        exitCode = -1;
        return machine->fsm(msg, exitCode);
    }
    // The state after each tick, each tick with its message, until done or the messages run out.
    std::vector<int> play(const std::vector<e_msg>& msgs)
    {
        std::vector<int> states;
        for (const e_msg msg : msgs) {
            const bool done = tick(msg) == FsmBase::FSM_DONE;
            // The state is recorded after the finishing tick too, so the last entry is the state
            // the machine ended in.
            states.push_back(machine->currentState());
            if (done)
                break;
        }
        return states;
    }
    // Ticks (with the drive's step message, which only the spin reacts to) until done; the
    // states seen, each once in order.
    std::vector<int> runToEnd()
    {
        // Repeats are collapsed while recording: states 102, 102, 103 are stored as 102, 103.
        std::vector<int> seen;
        QElapsedTimer timer;
        timer.start();
        // The real-time bound is the only thing that stops a machine that never finishes; the
        // states seen so far are returned then too, so callers check exitCode as well.
        while (timer.elapsed() < BOARD_WAIT_MS) {
            const bool done = tick(MOTOR_STEP) == FsmBase::FSM_DONE;
            if (seen.empty() || seen.back() != machine->currentState())
                seen.push_back(machine->currentState());
            if (done)
                return seen;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return seen;
    }

    std::unique_ptr<RunSampleFsm> machine;
    std::vector<int> faults;
    int exitCode = -1;
};

}  // namespace

// Both roads run the whole machine with the tube check bypassed; they differ only by state 113 and
// the drive's RunProfile command, both of which the spin bypass removes.
TEST_F(RunSample, AnUncheckedTubeIsSpunReindexedAndHandedToTheAnalysis)
{
    struct Case {
        const char* name;
        QByteArray config;
        std::vector<int> states;
        QList<int> driveCommands;
    };
    const Case cases[] = {
        {"spin", "", {101, 102, 103, 105, 113, 112, 107, 114, 115, 121},
         {Motor::Enable, Motor::RunProfile, Motor::CaptureIndex}},
        {"spin bypassed", "<fsm.sample.spinBypass value=\"true\"/>\n", {101, 102, 103, 105, 112, 107, 114, 115, 121},
         {Motor::Enable, Motor::CaptureIndex}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        configure(c.config);
        motor.commands.clear();
        // Cleared so that a passed flag afterwards was set by this run, not left over from the
        // case before.
        oxel.oxel().sampleData.eqc2Passed = false;
        start();
        std::vector<int> states = runToEnd();
        // runToEnd records only states after ticks, so the state the machine starts in is put in
        // front; unique() then drops it again if the first tick also reported 101.
        states.insert(states.begin(), 101);
        states.erase(std::unique(states.begin(), states.end()), states.end());
        EXPECT_EQ(states, c.states);
        EXPECT_EQ(exitCode, RunSampleFsm::FINISHED);
        EXPECT_EQ(motor.codes(), c.driveCommands);
        EXPECT_TRUE(faults.empty());
        const SampleData& sample = oxel.oxel().sampleData;
        EXPECT_TRUE(sample.eqc1Passed && sample.eqc2Passed && sample.eqc3Passed) << "the skipped check passes all";
    }
}

TEST_F(RunSample, APrespunTubeGoesStraightToTheResults)
{
    // The spin is bypassed here as well, so the previous-spin flag alone decides the road.
    configure("<fsm.sample.spinBypass value=\"true\"/>\n");
    // With the tube check bypassed the flag stays as the previous run left it.
    oxel.oxel().sampleData.imgEnvironment.previouslySpun = true;
    start();
    // The states seen do not matter here; only the exit code is checked.
    runToEnd();
    EXPECT_EQ(exitCode, RunSampleFsm::PRESPUN);
}

TEST_F(RunSample, TheSampleIsStampedOnceWhenTheDriveIsEnabled)
{
    struct Case {
        QByteArray config;
        QString typedId;
        QString sampleId;
    };
    // A "%1" in the expected ID stands for the stamp time as yyMMddhhmmss; with the stamp flag and
    // a typed "S-17" the ID becomes the fixed prefix, "_S-17_" and twelve digits, while with no
    // typed ID the typed part and its underscore are left out.
    const Case cases[] = {
        {"", QStringLiteral("S-17"), QStringLiteral("S-17")},
        {"<lab.tdStampAsSID value=\"true\"/>\n", QString(), QStringLiteral("000000000_%1")},
        {"<lab.tdStampAsSID value=\"true\"/>\n", QStringLiteral("S-17"), QStringLiteral("000000000_S-17_%1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config.toStdString() + c.typedId.toStdString());
        configure(c.config);
        SampleData& sample = oxel.oxel().sampleData;
        sample.sampleID = c.typedId;
        // With the drive off the machine stops in ENABLE_CENTRIFUGE, so the four further ticks
        // show whether the stamp is taken again.
        motor.enabled = false;
        start();
        tick();
        tick();
        // tick() moves the clock before running the machine, so the time read now is the one the
        // second tick, which entered the stamping, saw.
        const QDateTime stamped = Platform::currentDateTime();
        // Four ticks add 200 ms, so a stamp retaken on any of them would differ from `stamped`.
        for (int i = 0; i < 4; ++i)
            tick();
        ASSERT_EQ(machine->currentState(), RunSampleFsm::ENABLE_CENTRIFUGE) << "waits for the enabled drive";
        EXPECT_EQ(sample.startTime, stamped) << "stamped on entry only";
        EXPECT_EQ(sample.startTempIntake, 77.0f);
        EXPECT_EQ(sample.startTempExhaust, 88.0f);
        EXPECT_EQ(sample.sampleID, c.sampleId.contains(QLatin1String("%1"))
                                       ? c.sampleId.arg(stamped.toString(QStringLiteral("yyMMddhhmmss")))
                                       : c.sampleId);
        // Once the drive reports enabled, a single tick takes the machine on.
        motor.enabled = true;
        tick();
        EXPECT_EQ(machine->currentState(), RunSampleFsm::TUBE_CHECK_BYPASS);
    }
}

TEST_F(RunSample, TheRunButtonAbortsOutsideTheSpinOnlyOnce)
{
    // With the drive off the machine stays in 102, where the button is acted on by this machine
    // itself.
    motor.enabled = false;
    start();
    // The first press moves to 124 and raises 607; the second press in 124 raises nothing more, so
    // the fault list stays at one entry.
    EXPECT_EQ(play({NO_MSG, NO_MSG, RUN_BUTTON, NO_MSG, RUN_BUTTON}),
              (std::vector<int>{102, 102, 124, 124, 124}));
    EXPECT_EQ(faults, std::vector<int>{607});
    EXPECT_TRUE(machine->isAborting());

    // During the spin the button goes to the centrifuge run, which raises its own fault.
    motor.enabled = true;
    // A fresh machine; start() also empties `faults`.
    start();
    while (machine->currentState() != RunSampleFsm::SPIN)
        ASSERT_EQ(tick(), FsmBase::FSM_RUNNING);
    tick();
    tick(RUN_BUTTON);
    tick(RUN_BUTTON);
    EXPECT_EQ(machine->currentState(), RunSampleFsm::SPIN);
    EXPECT_FALSE(machine->isAborting());
    EXPECT_EQ(faults, std::vector<int>{}) << "the centrifuge run's fault is its own";
}

TEST_F(RunSample, AnOpenLidEndsTheRunAtOnceWhereTheDoorIsChecked)
{
    struct Case {
        const char* name;
        bool enabled;
        std::vector<e_msg> before;  // ticks with the lid shut
        int stateBefore;
        bool ends;
    };
    // In the abort the open lid is left alone: the machine neither finishes nor raises the lid's
    // fault.
    const Case cases[] = {
        {"waiting for the drive", false, {NO_MSG, NO_MSG}, RunSampleFsm::ENABLE_CENTRIFUGE, true},
        {"releasing the rotor", true, {}, RunSampleFsm::RELEASE_ROTOR, true},
        {"operator abort", false, {NO_MSG, RUN_BUTTON}, RunSampleFsm::ABORT, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The lid is shut for the ticks before, then opened for the one tick under test.
        ASSERT_TRUE(setLid(false));
        motor.enabled = c.enabled;
        start();
        play(c.before);
        ASSERT_EQ(machine->currentState(), c.stateBefore);
        ASSERT_TRUE(setLid(true));
        // Both cleared just before the tested tick so that only its fault counts, and the abort
        // case's 607 does not remain.
        FaultHandler::Instance()->clear_fault();
        faults.clear();
        // done is compared with `ends` for every case, so a machine that finishes in the abort
        // case fails the test.
        const bool done = tick() == FsmBase::FSM_DONE;
        EXPECT_EQ(done, c.ends);
        if (c.ends) {
            EXPECT_EQ(exitCode, RunSampleFsm::DOOR_OPEN);
            EXPECT_EQ(faults, std::vector<int>{603});
        } else {
            EXPECT_EQ(machine->currentState(), c.stateBefore);
            EXPECT_TRUE(faults.empty());
        }
    }
    // Left shut for whatever runs next.
    ASSERT_TRUE(setLid(false));
}

TEST_F(RunSample, ALabelLevelPassesOnlyWithItsFailureErrorPresentAndInactive)
{
    OxelResultSet level(QStringLiteral("cal"));
    // A fresh "cal" result set already holds the level-failure error, inactive, which is the case
    // that passes.
    ASSERT_NE(level.getError(OxelResultSet::CAL_LABEL_LEVEL_FAILURE), nullptr);
    EXPECT_TRUE(RunSampleFsm::levelPassed(level));
    level.setError(OxelResultSet::CAL_LABEL_LEVEL_FAILURE);
    EXPECT_FALSE(RunSampleFsm::levelPassed(level));
    level.clearError(OxelResultSet::CAL_LABEL_LEVEL_FAILURE);
    level.setError(OxelResultSet::SKEW_ERROR);
    // Only the level-failure error is consulted: a skew error set on its own leaves the level
    // passing.
    EXPECT_TRUE(RunSampleFsm::levelPassed(level)) << "other errors do not fail the level";
}

TEST_F(RunSample, AFailedLabelCheckMarksTheSampleAndPassesOnlyTheLevelsItFoundGood)
{
    struct Case {
        const char* name;
        bool level2Failed;  // in the record the check leaves
        std::vector<bool> passed;
    };
    // The bypassed label analysis fails the check and leaves the machine's record as it was.
    configure("<fsm.sample.spinBypass value=\"true\"/>\n<fsm.sample.calCheckBypass value=\"false\"/>\n"
              "<fsm.analysis.bypass value=\"true\"/>\n");
    QString error;
    // The scene shows the label so the check's image comes from it.
    ASSERT_TRUE(scene.setView(RotorScene::View::Label, error)) << error.toStdString();
    const Case cases[] = {
        {"no failed level named", false, {false, false, false}},
        {"level 2 failed", true, {true, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Initialised per case so the flags and errors of the case before do not carry over.
        oxel.oxel().sampleData.initialize();
        start();
        if (c.level2Failed)
            machine->calRecord().level2Results.setError(OxelResultSet::CAL_LABEL_LEVEL_FAILURE);
        const std::vector<int> states = runToEnd();
        EXPECT_EQ(exitCode, RunSampleFsm::FINISHED);
        EXPECT_NE(std::find(states.begin(), states.end(), int(RunSampleFsm::CAL_CHK_FAIL)), states.end());
        EXPECT_EQ(faults, std::vector<int>{709});
        const SampleData& sample = oxel.oxel().sampleData;
        // When no level is named as failed none passes; when level 2 is, levels 1 and 3 pass:
        // {true, false, true}.
        EXPECT_EQ((std::vector<bool>{sample.eqc1Passed, sample.eqc2Passed, sample.eqc3Passed}), c.passed);
        const OxelError* eqc = sample.cbcResults.getError(OxelResultSet::EQC_FAILURE);
        ASSERT_NE(eqc, nullptr);
        EXPECT_TRUE(eqc->active());
        // The failed check still leaves its image in the storage directory.
        EXPECT_TRUE(QFile::exists(PathRoot::map(Oxel::IMAGE_STORAGE_PATH + QStringLiteral("calcheck.raw"))));
    }
}
