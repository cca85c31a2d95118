// Whole self tests on the simulated instrument, one per road: passing, a tube left in the rotor,
// a failing speed check, label check or actuator, and the lid opened mid-way.
#include "PostRunRig.h"

#include "boards/SimActuator.h"
#include "ifinder/FullCal.h"
#include "images/SceneRenderer.h"
#include "support/ShiftedLabel.h"

#include <QRegularExpression>

namespace {

// Each test starts with an empty rotor in the scene, so the tube check finds nothing unless a test
// sets another tube before startPost().
class PostRun : public PostRunRig {
protected:
    void SetUp() override
    {
        PostRunRig::SetUp();
        setTube(QStringLiteral("empty_rotor"));
    }
    // Where the saved calibration image lives, mapped through PathRoot just as the record's path
    // is. The record names the unmapped path in latestCalImage.
    QString calImage() const { return PathRoot::map(Oxel::IMAGE_STORAGE_PATH + QStringLiteral("cal.raw")); }
};

TEST_F(PostRun, AnEmptyRotorAndAGoodLabelPassWithTheRecordAndTheQcPrintout)
{
    // No key is pressed, and the test ticks from startPost() until the self test returns its exit
    // code.
    startPost();
    EXPECT_EQ(runToEnd(), PostFsm::SUCCESS);
    // If faults were logged, the message names the state the machine stopped in.
    EXPECT_TRUE(faultCodes().isEmpty()) << post->currentState();
    EXPECT_FALSE(instrument.lid.closed()) << "the latch opened the lid";
    EXPECT_EQ(actuator.state.load(), OxelActuator::CAPTURED);
    EXPECT_TRUE(drive->isDisabled());
    EXPECT_EQ(tubeChecks(), 1);

    // recordValue() parses the file on disk, so these checks show that the record was written out,
    // not only held in postData.
    const PostData& record = oxel.oxel().postData;
    EXPECT_TRUE(record.passed);
    EXPECT_EQ(recordValue(QStringLiteral("passed")), QStringLiteral("successful"));
    EXPECT_FALSE(recordValue(QStringLiteral("lastSuccessfulPostTime")).isEmpty());
    EXPECT_TRUE(recordValue(QStringLiteral("lastFailurePostTime")).isEmpty());
    // A passing run gives lastPostTime the same value as lastSuccessfulPostTime.
    EXPECT_EQ(recordValue(QStringLiteral("lastPostTime")), recordValue(QStringLiteral("lastSuccessfulPostTime")));
    EXPECT_EQ(recordValue(QStringLiteral("latestCalImage")), QStringLiteral("/root/data/cal.raw"));
    EXPECT_EQ(recordValue(QStringLiteral("version")), FullCal::_VERSION);
    EXPECT_EQ(recordValue(QStringLiteral("lampIntensity")), QStringLiteral("60"));
    EXPECT_TRUE(recordValue(QStringLiteral("postErrors")).isEmpty());
    EXPECT_TRUE(QFile::exists(calImage()));
    EXPECT_TRUE(QFile::exists(PathRoot::map(QStringLiteral("/root/data/postTube.raw"))));

    // The output is held by the printing capture, so the QC printout can be counted without a
    // printer.
    const QList<QByteArray> printed = printing.printouts(1);
    ASSERT_EQ(printed.size(), 1) << "the QC printout";
    // The completion line is counted over the whole log, so logging it again on a later tick would
    // fail this check.
    EXPECT_EQ(log.lines().filter(QStringLiteral("POST COMPLETE")).size(), 1) << "once, on the finishing tick";
}

// A spun tube makes the first tube check fail. The machine then captures the rotor, opens the lid
// and waits in REMOVE_TUBE for the operator.
TEST_F(PostRun, ATubeLeftInTheRotorIsRemovedByTheOperatorAndTheSelfTestStartsOver)
{
    setTube(QStringLiteral("spun_tube"), 5);
    startPost();
    ASSERT_TRUE(runToState(PostFsm::REMOVE_TUBE));
    EXPECT_EQ(tubeChecks(), 1);
    EXPECT_EQ(actuator.state.load(), OxelActuator::CAPTURED);
    ASSERT_TRUE(lidReads(1)) << "the latch opened the lid";
    // The expected screen is built on a separate reference display: the system-check screen with
    // the remove-tube window over it. shows() then compares it with the board's screen.
    reference.display_SYSTEM_CHECK();
    reference.display_REMOVE_AND_PRESS_win();
    reference.update();
    // The window is drawn on the tick after the state is entered.
    ASSERT_TRUE(runPostUntil([&] { return lcd.windepth > 0; }));
    // The window depth must be exactly one, so the window is not opened twice.
    EXPECT_EQ(lcd.windepth, 1);
    EXPECT_TRUE(shows(reference));

    // The capture after the tube was found writes its state's entry line, then the rotor step's
    // lines without a name (whole lines matched).
    const QStringList lines = log.lines();
    // A QRegularExpression in indexOf must match the whole line, hence the trailing .*. The line
    // right after the named entry must be the unnamed step's own entry.
    const qsizetype entry = lines.indexOf(QRegularExpression(QStringLiteral("RESTART_CAPTURE: on entry.*")));
    ASSERT_GE(entry, 0);
    EXPECT_TRUE(lines.value(entry + 1).startsWith(QStringLiteral(": on entry"))) << lines.value(entry + 1).toStdString();
    // The unnamed exit is searched for from the entry onward, and it must come before
    // RESTART_DISABLE's entry. So the capture finishes before the disable starts, and it logs no
    // named exit.
    const qsizetype exit = lines.indexOf(QRegularExpression(QStringLiteral(": on exit.*")), entry);
    EXPECT_GT(exit, entry);
    EXPECT_EQ(lines.indexOf(QRegularExpression(QStringLiteral("RESTART_CAPTURE: on exit.*"))), -1);
    EXPECT_LT(exit, lines.indexOf(QRegularExpression(QStringLiteral("RESTART_DISABLE: on entry.*")), entry));

    // The operator takes the tube out and presses the run button with the lid still open.
    setTube(QStringLiteral("empty_rotor"));
    // RUN_BUTTON goes in on every tick until DOOR_CHK is reached, while the lid is still open from
    // the latch.
    ASSERT_TRUE(runToState(PostFsm::DOOR_CHK, RUN_BUTTON));
    ASSERT_TRUE(runPostUntil([&] { return lcd.windepth > 0; }));
    // Five more ticks without a key show that DOOR_CHK does not move on by itself while the lid
    // stays open.
    for (int tick = 0; tick < 5; ++tick)
        post->fsm(postTick(), exitCode);
    EXPECT_EQ(post->currentState(), PostFsm::DOOR_CHK) << "waits for the lid";
    // Closing the lid is the only change before the run is let go to its end.
    ASSERT_TRUE(setLid(false));
    EXPECT_EQ(runToEnd(), PostFsm::SUCCESS);
    // Two tube checks: the first found the tube, and the second, after the restart, found the
    // empty rotor.
    EXPECT_EQ(tubeChecks(), 2);
    EXPECT_TRUE(faultCodes().isEmpty());
    EXPECT_EQ(recordValue(QStringLiteral("passed")), QStringLiteral("successful"));
    EXPECT_EQ(printing.printouts(1).size(), 1);
}

TEST_F(PostRun, ASlowRotorFailsTheSpeedCheckWith207AndRecordsNothing)
{
    // The drive reads the longer hold time through getConfigurationValues(). This keeps the speed
    // check running long enough to inject the slow rotor once the machine is in SPEED_CHECK.
    configurePost("<motor.speedCheck.holdTime value=\"60\"/>\n");
    drive->getConfigurationValues();
    // recordFile() gives an empty array when no file can be opened. The comparison therefore holds
    // whether or not a record existed before the run.
    const QByteArray before = recordFile();
    startPost();
    ASSERT_TRUE(runToState(PostFsm::SPEED_CHECK));
    // The chip now reports the rotor 400 rpm below its target, and the speed check faults on that
    // with 207.
    SimChipFaults slow;
    slow.speedOffsetRpm = -400;
    chip->setFaults(slow);
    // FAULTED means runPostUntil() saw the raised fault and stopped ticking, as the top machine
    // does. The lid is still closed and nothing was printed.
    EXPECT_EQ(runToEnd(), FAULTED);
    EXPECT_EQ(post->currentState(), PostFsm::ABORT);
    EXPECT_EQ(faultCodes(), QList<int>{207});
    EXPECT_EQ(recordFile(), before);
    EXPECT_TRUE(instrument.lid.closed());
    EXPECT_TRUE(printing.printouts().isEmpty());
}

// Shifted bands make the label check fail with 708. Unlike the speed check, this failure is
// recorded and printed, and it ends with the lid open.
TEST_F(PostRun, AFailedLabelIsPrintedAndRecordedWith708AndTheAbortSequenceOpensTheLid)
{
    scene.classes().setLabel(LabelRender(labelWithShiftedBands));
    startPost();
    EXPECT_EQ(runToEnd(), FAULTED);
    EXPECT_EQ(faultCodes(), QList<int>{708});
    EXPECT_EQ(post->currentState(), PostFsm::FAILURE);
    EXPECT_FALSE(instrument.lid.closed());
    // postData.errors keeps the failure codes in order, so 708 is first. The file stores them as
    // text under postErrors.
    EXPECT_EQ(oxel.oxel().postData.errors.value(0), 708);
    EXPECT_EQ(recordValue(QStringLiteral("postErrors")), QStringLiteral("708"));
    EXPECT_EQ(recordValue(QStringLiteral("passed")), QStringLiteral("failed"));
    EXPECT_FALSE(recordValue(QStringLiteral("lastFailurePostTime")).isEmpty());
    EXPECT_TRUE(recordValue(QStringLiteral("lastSuccessfulPostTime")).isEmpty());
    EXPECT_EQ(printing.printouts(1).size(), 1) << "the failed result's QC printout";
}

// With the label removed from the scene, the check never finds it in position. The run ends with
// 606, and the abort sequence runs before the lid opens.
TEST_F(PostRun, ALabelThatStaysOutOfPositionIsRecordedWith606AndTheRotorIsReHomedBeforeTheLidOpens)
{
    {
        // The scene is changed under sceneLock so the change cannot overlap another thread's use
        // of the scene.
        std::lock_guard locker(sceneLock);
        QString error;
        ASSERT_TRUE(scene.setLabelPresent(false, error)) << error.toStdString();
    }
    startPost();
    EXPECT_EQ(runToEnd(), FAULTED);
    EXPECT_EQ(faultCodes(), QList<int>{606});
    EXPECT_EQ(post->currentState(), PostFsm::FAILURE);
    EXPECT_EQ(recordValue(QStringLiteral("postErrors")), QStringLiteral("606"));
    EXPECT_EQ(recordValue(QStringLiteral("passed")), QStringLiteral("failed"));
    EXPECT_FALSE(recordValue(QStringLiteral("lastFailurePostTime")).isEmpty());
    // No QC printout: the check did not end with a result.
    EXPECT_TRUE(printing.printouts().isEmpty());
    // The abort sequence stops, re-enables, re-indexes, homes, captures and disables the rotor,
    // then opens the lid.
    const QStringList lines = log.lines();
    qsizetype at = lines.indexOf(QRegularExpression(QStringLiteral("CAL_CHK_UNALIGNED: on entry.*")));
    ASSERT_GE(at, 0);
    // Each step is searched for from where the previous one was found. The loop therefore checks
    // both that every step's entry is logged and that the steps come in this order after
    // CAL_CHK_UNALIGNED.
    for (const char* step : {"ABORT_DISABLE", "RE_ENABLE", "RE_INDEX", "HOME", "CAPTURE", "DISABLE", "POP_LID"}) {
        at = lines.indexOf(QRegularExpression(QStringLiteral("%1: on entry.*").arg(QLatin1String(step))), at);
        EXPECT_GE(at, 0) << step;
    }
    EXPECT_FALSE(instrument.lid.closed());
    EXPECT_EQ(actuator.state.load(), OxelActuator::CAPTURED);
    EXPECT_TRUE(drive->isDisabled());
}

// Both cases run in the same fixture one after the other. Each counts only the faults and log
// lines its own run added, and the shifted label is set only for the second case.
TEST_F(PostRun, WithTheQcPrintoutOffTheResultAloneDecidesTheEnding)
{
    const struct {
        const char* name;
        bool failedLabel;
        int exitCode;
        QList<int> faults;
    } cases[] = {
        {"a good label", false, PostFsm::SUCCESS, {}},
        {"a failed label", true, FAULTED, {708}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case left the lid open, so it is closed again before the next start.
        ASSERT_TRUE(setLid(false));
        const qsizetype faultsBefore = faultCodes().size();
        const qsizetype linesBefore = log.lines().size();
        if (c.failedLabel) {
            std::lock_guard locker(sceneLock);
            scene.classes().setLabel(LabelRender(labelWithShiftedBands));
        }
        // With printing off, the machine logs that once and prints nothing. It still ends by the
        // check's result and opens the lid either way.
        configurePost("<printer.enableEqc value=\"false\"/>\n");
        startPost();
        EXPECT_EQ(runToEnd(), c.exitCode);
        EXPECT_EQ(faultCodes().mid(faultsBefore), c.faults);
        EXPECT_EQ(log.lines().mid(linesBefore).filter(QStringLiteral("EQC: Printing is turned off")).size(), 1);
        EXPECT_TRUE(printing.printouts().isEmpty());
        EXPECT_FALSE(instrument.lid.closed()) << "the lid opened";
    }
}

// Before each fault, the fault state is cleared and the actuator is released and waited for. This
// way each startPost() begins from the same released actuator.
TEST_F(PostRun, AnActuatorThatFailsItsMoveEndsTheSelfTestWithIts417)
{
    for (const char* fault : {"stuck", "silent"}) {
        SCOPED_TRACE(fault);
        FaultHandler::Instance()->clear_fault();
        instrument.actuator.setFaults({});
        actuator.release();
        ASSERT_TRUE(waitUntil([&] { return actuator.state.load() == OxelActuator::RELEASED; }, BOARD_WAIT_MS));
        startPost();
        // Faults are injected only once HOME2 is reached, so the earlier actuator moves succeed
        // and the failure falls on the capture that follows.
        ASSERT_TRUE(runToState(PostFsm::HOME2));
        // The conditional picks, by reference, which of the two flags to set for this pass.
        SimActuator::Faults faults;
        (QLatin1String(fault) == QLatin1String("stuck") ? faults.stuck : faults.silent) = true;
        instrument.actuator.setFaults(faults);
        const qsizetype before = faultCodes().size();
        // The fault count is taken before the run, so only the new 417 is compared.
        EXPECT_EQ(runToEnd(), FAULTED);
        // The board's thread raises the fault and then writes its block to the log, which the
        // self test may have ended before.
        EXPECT_TRUE(waitUntil([&] { return !faultCodes().mid(before).isEmpty(); }, BOARD_WAIT_MS));
        EXPECT_EQ(faultCodes().mid(before), QList<int>{417});
        // The machine stays in CAPTURE_ROTOR1, the state whose actuator move failed.
        EXPECT_EQ(post->currentState(), PostFsm::CAPTURE_ROTOR1);
    }
    instrument.actuator.setFaults({});
}

// For each of three states, one tick runs inside the state before the lid opens. The very next
// tick must end the machine with DOOR_OPEN and leave 603 as the last fault.
TEST_F(PostRun, TheLidOpenedMidTestEndsItWith603AndExit33OnThatTick)
{
    for (const int state : {int(PostFsm::POST_TUBECHECK), int(PostFsm::CAL_CHK), int(PostFsm::CAL_CHK_PRINT)}) {
        SCOPED_TRACE(state);
        ASSERT_TRUE(setLid(false));
        startPost();
        ASSERT_TRUE(runToState(state));
        // This tick lets the state's entry work run before the lid is opened.
        post->fsm(postTick(), exitCode);
        ASSERT_TRUE(setLid(true));
        int code = -1;
        EXPECT_EQ(post->fsm(postTick(), code), FsmBase::FSM_DONE);
        EXPECT_EQ(code, PostFsm::DOOR_OPEN);
        EXPECT_EQ(FaultHandler::Instance()->get_last_fault_code(), e_fault(603));
        // The parent deletes the machine with the child it abandoned.
        post.reset();
        // Deleting the machine leaves what its abandoned child still holds with DeferredRelease.
        // Polling until nothing is pending shows that it is all released within the wait.
        EXPECT_TRUE(waitUntil([] {
            DeferredRelease::shared().poll();
            return DeferredRelease::shared().pending() == 0;
        }, BOARD_WAIT_MS));
    }
}

}  // namespace
