// The self-test machine on a recording drive and the simulated I/O board's actuator, lid and
// printer, with the tube and label checks bypassed: its drive commands, the record, the speed
// check's verdicts, the lid rules, the menus while it waits for the lid and the rotor steps.
#include "PrintingMachineRig.h"

#include "OxelKeys.h"
#include "OxelMenu.h"
#include "fsm/PostFsm.h"
#include "menus/MenuBase.h"

#include <QElapsedTimer>

namespace {

using Cmd = RecordingMotor::Command;

class Post : public PrintingMachineRig {
protected:
    static constexpr int HOME = 1950;

    void SetUp() override
    {
        PrintingMachineRig::SetUp();
        // The record file postdata.xml is kept in this directory, which record() and recordFile()
        // read back after each run.
        root.makeDir(Oxel::DATA_STORAGE_PATH);
        // Every GoToPosition command the recording drive is expected to receive carries this
        // value, as in the command lists below.
        machineData->home = HOME;
        configurePost();
        // The in-memory self-test data starts fresh for each test; the bad-state test sets passed
        // to true after this so it can watch it turn false.
        oxel.oxel().postData.initialize();
    }
    void TearDown() override
    {
        // The machine holds a pointer to oxel.oxel(), so it is destroyed before the rig's own
        // teardown runs.
        machine.reset();
        PrintingMachineRig::TearDown();
    }
    // The tube and label checks bypassed, then `more`.
    void configurePost(const QByteArray& more = QByteArray())
    {
        configure("<fsm.post.tubeCheck.bypass value=\"true\"/>\n<fsm.post.calImageBypass value=\"true\"/>\n" + more);
    }
    void start()
    {
        // The global fault state and the collected codes are both cleared, so a test that calls
        // start() in a loop sees only the faults of the current run.
        FaultHandler::Instance()->clear_fault();
        faults.clear();
        machine = std::make_unique<PostFsm>(&oxel.oxel());
        // Codes are appended in the order they are raised, so a test can compare the whole list,
        // for example {207} or {603}.
        QObject::connect(machine.get(), &FsmBase::fault, [this](e_fault code, const QString&) { faults.append(int(code)); });
        // init() has to come before the first tick: the bad-state test shows that ticking a
        // machine without it ends at once with fault 806.
        machine->init();
    }
    // The machine writes its exit code into the fixture's exitCode, which run() returns once
    // FSM_DONE comes back; it stays at -1 until then.
    FsmBase::e_fsm_result tick(e_msg msg = NO_MSG) { return machine->fsm(msg, exitCode); }
    // Ticks until the machine is in `state` (true) or ends, or a generous real time has passed.
    bool tickUntil(int state)
    {
        QElapsedTimer timer;
        timer.start();
        while (machine->currentState() != state) {
            // False covers two cases: the time limit passing and the machine finishing before it
            // ever reached `state`.
            if (timer.elapsed() > BOARD_WAIT_MS || tick() == FsmBase::FSM_DONE)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Ticks to the end: the exit code, or -1 after a generous real time.
    int run()
    {
        QElapsedTimer timer;
        timer.start();
        // The BOARD_WAIT_MS real-time bound keeps a machine that never finishes from hanging the
        // test; -1 cannot be confused with an exit code such as SUCCESS or DOOR_OPEN.
        while (timer.elapsed() < BOARD_WAIT_MS) {
            if (tick() == FsmBase::FSM_DONE)
                return exitCode;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return -1;
    }
    QString record(const QString& tag) const
    {
        return recordValue(Oxel::DATA_STORAGE_PATH + QStringLiteral("postdata.xml"), tag);
    }
    QByteArray recordFile() const
    {
        QFile file(PathRoot::map(Oxel::DATA_STORAGE_PATH + QStringLiteral("postdata.xml")));
        // An empty array when the file cannot be opened, so comparing before and after still works
        // when no record exists yet.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    std::unique_ptr<PostFsm> machine;
    QList<int> faults;
    int exitCode = -1;
};

TEST_F(Post, BypassedChecksPassWithTheDriveCommandsTheActuatorExerciseAndTheRecord)
{
    const int movesBefore = instrument.actuator.commands();
    start();
    EXPECT_EQ(run(), PostFsm::SUCCESS);
    // The one expected GoToPosition command, sent three times: twice after the first CaptureIndex
    // and once after the second.
    const Cmd home{Motor::GoToPosition, HOME, 5};
    EXPECT_EQ(motor.commands, (QList<Cmd>{{Motor::Enable, 0, 0}, {Motor::CaptureIndex, 0, 0}, home, home,
                                          {Motor::RunSpeedCheck, 0, 0}, {Motor::CaptureIndex, 0, 0}, home,
                                          {Motor::Disable, 0, 0}}));
    // Moves are counted as a difference from before start(), so any actuator commands the rig made
    // earlier are left out.
    EXPECT_EQ(instrument.actuator.commands() - movesBefore, 6) << "release, twice capture and release, capture";
    EXPECT_EQ(actuator.state.load(), OxelActuator::CAPTURED);
    EXPECT_TRUE(faults.isEmpty());
    EXPECT_FALSE(instrument.lid.closed());
    EXPECT_EQ(record(QStringLiteral("passed")), QStringLiteral("successful"));
    EXPECT_FALSE(record(QStringLiteral("lastSuccessfulPostTime")).isEmpty());
    EXPECT_TRUE(printouts().isEmpty()) << "no QC printout without a label check";
}

TEST_F(Post, TheWholeBypassGoesHomeAndRecordsAFailedTimeYetSucceeds)
{
    // With the whole self test bypassed, the run skips the speed check and the second
    // CaptureIndex, and makes two actuator moves instead of six.
    configure("<fsm.post.bypass value=\"true\"/>\n");
    const int movesBefore = instrument.actuator.commands();
    start();
    EXPECT_EQ(run(), PostFsm::SUCCESS);
    const Cmd home{Motor::GoToPosition, HOME, 5};
    EXPECT_EQ(motor.commands, (QList<Cmd>{{Motor::Enable, 0, 0}, {Motor::CaptureIndex, 0, 0}, home, home,
                                          {Motor::Disable, 0, 0}}));
    EXPECT_EQ(instrument.actuator.commands() - movesBefore, 2) << "released, captured";
    // The record says failed even though the exit code is SUCCESS.
    EXPECT_EQ(record(QStringLiteral("passed")), QStringLiteral("failed"));
    EXPECT_FALSE(record(QStringLiteral("lastFailurePostTime")).isEmpty());
    EXPECT_TRUE(record(QStringLiteral("lastSuccessfulPostTime")).isEmpty());
    EXPECT_TRUE(printouts().isEmpty());
    EXPECT_TRUE(faults.isEmpty());
}

TEST_F(Post, TheHomingBeforeTheTubeCheckLeavesUnderItsOwnLogName)
{
    start();
    EXPECT_EQ(run(), PostFsm::SUCCESS);
    // The log is searched by substring: PRE_HOME logs its entry, but its exit is logged as
    // POST_PRE_HOME.
    EXPECT_TRUE(log.contains(QStringLiteral("PRE_HOME: on entry")));
    EXPECT_TRUE(log.contains(QStringLiteral("POST_PRE_HOME: on exit")));
    EXPECT_FALSE(log.contains(QStringLiteral("PRE_HOME: on exit")));
}

TEST_F(Post, ABadStateRecords806FirstInTheRecordRaisesItAndEndsWith34)
{
    oxel.oxel().postData.passed = true;
    FaultHandler::Instance()->clear_fault();
    // A machine ticked before its init stands in NONE, which is no state of the self test.
    machine = std::make_unique<PostFsm>(&oxel.oxel());
    QObject::connect(machine.get(), &FsmBase::fault, [this](e_fault code, const QString&) { faults.append(int(code)); });
    EXPECT_EQ(tick(), FsmBase::FSM_DONE);
    EXPECT_EQ(exitCode, PostFsm::DISABLE);
    EXPECT_EQ(faults, QList<int>{806});
    EXPECT_TRUE(log.contains(QStringLiteral("STATE FAULT: Bad state = 0")));
    // 806 is the first entry of the errors list, and passed is cleared.
    EXPECT_EQ(oxel.oxel().postData.errors.value(0), 806);
    EXPECT_FALSE(oxel.oxel().postData.passed);
    EXPECT_EQ(record(QStringLiteral("postErrors")), QStringLiteral("806")) << "written before the fault is raised";
    EXPECT_EQ(record(QStringLiteral("passed")), QStringLiteral("failed"));
}

TEST_F(Post, TheLampIntensityIsRecordedAsItsLowByteUnsigned)
{
    const struct {
        const char* setting;
        const char* recorded;
    } cases[] = {{nullptr, "60"}, {"200", "200"}, {"255", "255"}, {"300", "44"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.recorded);
        // A finished run leaves the lid not closed (see the first test), so each case closes it
        // again before starting.
        ASSERT_TRUE(setLid(false));
        QByteArray more = "<fsm.post.bypass value=\"true\"/>\n";
        if (c.setting)
            more += QByteArray("<camera.calImage.lightIntensity value=\"") + c.setting + "\"/>\n";
        configurePost(more);
        start();
        EXPECT_EQ(run(), PostFsm::SUCCESS);
        EXPECT_EQ(record(QStringLiteral("lampIntensity")), QLatin1String(c.recorded));
        EXPECT_TRUE(log.contains(QStringLiteral("lampIntensity       = %1").arg(QLatin1String(c.recorded))));
    }
}

TEST_F(Post, TheSpeedCheckFailsOnlyWhenTheDriveReportsTheErrorBeforeTheCheckIsComplete)
{
    const struct {
        const char* name;
        bool completeWithTheError;
    } cases[] = {{"error alone", false}, {"error and completion on one tick", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(setLid(false));
        motor.commands.clear();
        motor.completeAll = false;
        // Only the commands in this set are reported complete. RunSpeedCheck is added just for the
        // second case, so in the first the drive reports the speed error while the check is still
        // incomplete.
        motor.completed = {Motor::Enable, Motor::CaptureIndex, Motor::GoToPosition, Motor::Disable};
        if (c.completeWithTheError)
            motor.completed.insert(Motor::RunSpeedCheck);
        motor.speedError = true;
        const QByteArray before = recordFile();
        start();
        if (c.completeWithTheError) {
            // When the error and the completion arrive on the same tick, the check passes and no
            // fault is raised.
            EXPECT_EQ(run(), PostFsm::SUCCESS);
            EXPECT_TRUE(faults.isEmpty());
            continue;
        }
        ASSERT_TRUE(tickUntil(PostFsm::ABORT));
        // Once in ABORT the machine stays there: five more ticks keep it running without leaving
        // that state.
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(tick(), FsmBase::FSM_RUNNING);
        EXPECT_EQ(machine->currentState(), PostFsm::ABORT);
        EXPECT_EQ(faults, QList<int>{207});
        EXPECT_EQ(recordFile(), before) << "a failed speed check writes nothing";
    }
}

TEST_F(Post, WithTheLidOpenAtTheStartItWaitsUnderTheCloseDoorWindowThenStartsAtRelease)
{
    ASSERT_TRUE(setLid(true));
    start();
    EXPECT_EQ(machine->currentState(), PostFsm::DOOR_CHK);
    // While the lid stays open, ticks keep the machine in DOOR_CHK with a single window open.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(tick(), FsmBase::FSM_RUNNING);
    EXPECT_EQ(machine->currentState(), PostFsm::DOOR_CHK);
    EXPECT_EQ(lcd.windepth, 1);
    reference.display_SYSTEM_CHECK();
    reference.display_CLOSE_DOOR_win(false);
    reference.update();
    EXPECT_TRUE(shows(reference));
    ASSERT_TRUE(setLid(false));
    // One tick after the lid closes, the machine moves on to RELEASE and the close-door window is
    // gone.
    tick();
    EXPECT_EQ(machine->currentState(), PostFsm::RELEASE);
    EXPECT_EQ(lcd.windepth, 0);
    EXPECT_EQ(run(), PostFsm::SUCCESS);
    EXPECT_TRUE(faults.isEmpty()) << "no door fault while the self test waits for the lid";
}

TEST_F(Post, EscapeOrTheRunButtonWhileWaitingForTheLidRunsTheMenus)
{
    OxelKeys keys;
    OxelMenu host;
    Oxel& o = oxel.oxel();
    o.keys = &keys;
    o.menu = &host;
    // The menu host gets the test's lcd, so the menus draw on the same display that is compared
    // below.
    host.initialize(&lcd, &o.sampleData);
    // The main menu returned by the host is owned here, so it is deleted when the test ends.
    std::unique_ptr<MenuBase> mainMenu(host.currentMenu());
    for (const e_msg key : {ESCAPE, RUN_BUTTON}) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(setLid(true));
        // The window the previous self test left open.
        while (lcd.windepth > 0)
            lcd.close_lcdwin();
        start();
        tick();
        EXPECT_EQ(tick(BUMPER_BAR), FsmBase::FSM_RUNNING);
        EXPECT_EQ(machine->currentState(), PostFsm::DOOR_CHK) << "the bumper bar is ignored";
        // Either key takes the machine from DOOR_CHK into POST_MENU and closes the close-door
        // window.
        tick(key);
        EXPECT_EQ(machine->currentState(), PostFsm::POST_MENU);
        EXPECT_EQ(lcd.windepth, 0) << "the close-door window was closed";
        tick();
        tick();
        EXPECT_EQ(machine->currentState(), PostFsm::POST_MENU);
        // MENU_EXIT returns the machine to DOOR_CHK, which redraws the system-check screen without
        // the window.
        tick(MENU_EXIT);
        EXPECT_EQ(machine->currentState(), PostFsm::DOOR_CHK);
        reference.clear();
        reference.display_SYSTEM_CHECK();
        reference.update();
        // The program's picture: the menus' full-screen bursts may still be on their way to the board.
        EXPECT_EQ(std::memcmp(lcd.plane1->getImage(), reference.plane1->getImage(), LcdImage::PIXEL_BYTES), 0)
            << "the system-check screen is redrawn";
        tick();
        EXPECT_EQ(lcd.windepth, 1) << "the lid is still open";
        // The next key's pass builds a new machine through start().
        machine.reset();
    }
    // keys and host are locals of this test, so the pointers are cleared before they go out of
    // scope.
    o.keys = nullptr;
    o.menu = nullptr;
}

TEST_F(Post, TheLidOpenedWhileWaitingForTheDriveEndsWith603AndExit33OnOneTick)
{
    // Without completeAll, and with no completed set given, the drive never reports a command
    // complete, so the machine waits after WAIT_FOR_ENABLE.
    motor.completeAll = false;
    start();
    ASSERT_TRUE(tickUntil(PostFsm::WAIT_FOR_ENABLE));
    tick();
    ASSERT_TRUE(setLid(true));
    // Opening the lid during the wait ends the run on the very next tick with exit code DOOR_OPEN
    // and the single fault 603.
    EXPECT_EQ(tick(), FsmBase::FSM_DONE);
    EXPECT_EQ(exitCode, PostFsm::DOOR_OPEN);
    EXPECT_EQ(faults, QList<int>{603});
    EXPECT_TRUE(log.contains(QStringLiteral("DOOR_OPEN: on entry")));
}

TEST_F(Post, ARotorStepLeavesOnceTheActuatorStandsAtItsTarget)
{
    start();
    // The actuator is captured first so the capture step below finds it already at its target.
    actuator.capture();
    ASSERT_TRUE(waitUntil([&] { return actuator.state.load() == OxelActuator::CAPTURED; }, BOARD_WAIT_MS));
    const int movesBefore = instrument.actuator.commands();
    EXPECT_EQ(machine->captureRotor(PostFsm::CAPTURE_ROTOR1, true, PostFsm::RELEASE_ROTOR1), PostFsm::RELEASE_ROTOR1)
        << "already captured: done on its entry tick";
    ASSERT_TRUE(boardCaughtUp());
    EXPECT_EQ(instrument.actuator.commands(), movesBefore) << "nothing sent";

    // On its entry tick the release step sends one command and returns its own state,
    // RELEASE_ROTOR1.
    EXPECT_EQ(machine->releaseRotor(PostFsm::RELEASE_ROTOR1, true, PostFsm::CAPTURE_ROTOR2), PostFsm::RELEASE_ROTOR1);
    ASSERT_TRUE(waitUntil([&] { return actuator.state.load() == OxelActuator::RELEASED; }, BOARD_WAIT_MS));
    // Called again without the entry flag after the actuator reports RELEASED, the step returns
    // the next state; only one command was sent in total.
    EXPECT_EQ(machine->releaseRotor(PostFsm::RELEASE_ROTOR1, false, PostFsm::CAPTURE_ROTOR2), PostFsm::CAPTURE_ROTOR2);
    EXPECT_EQ(instrument.actuator.commands(), movesBefore + 1);
}

}  // namespace
