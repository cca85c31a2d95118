// The fault machine: each fault type's course, what the operator sees, the hold-off of further
// faults, the debounce of the motion error and the bumper bar that opens the lid.
#include "MachineRig.h"

#include "fsm/FaultFsm.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

class FaultMachine : public MachineRig {
protected:
    // Each fault course starts from a state it has to undo: an actuator that is captured, a latch
    // that opens the lid on its first pulse, and the lamp at 300.
    void SetUp() override
    {
        MachineRig::SetUp();
        actuator.state = OxelActuator::CAPTURED;
        letLatchOpenTheLid();
        lamp.on(300);
        // The lamp and latch work through the simulated board, so the test waits until the board
        // has applied them.
        ASSERT_TRUE(boardCaughtUp());
    }
    FaultHandler* faults() { return FaultHandler::Instance(); }
    // The machine, set up with `code` as the pending fault.
    std::unique_ptr<FaultFsm> start(int code)
    {
        // The fault is raised before construction, so init finds it pending and takes it over.
        faults()->generalFault(e_fault(code), QStringLiteral("test"));
        auto machine = std::make_unique<FaultFsm>(&oxel.oxel());
        machine->init();
        return machine;
    }
    // The system-error screen of `code` with its catalogue text.
    OxelLcd& systemError(int code)
    {
        // `reference` is a separate screen drawn with the expected content; shows() compares the
        // machine's display with it.
        reference.reinitialize();
        reference.display_SYSTEM_ERROR(code, faults()->get_error_description(e_fault(code)).toLatin1().constData());
        return reference;
    }
    // Ticks until the machine is in `state`, at most `ticks` times; whether it got there.
    static bool tickUntil(FaultFsm& machine, int state, int ticks, e_msg msg = NO_MSG)
    {
        int exitCode = 0;
        // The state is checked before each tick, so the loop stops as soon as the machine arrives.
        for (int i = 0; i < ticks && machine.currentState() != state; ++i)
            machine.fsm(msg, exitCode);
        return machine.currentState() == state;
    }
    bool lampIsOff()
    {
        // The lamp level changes through the board on its own time, so it is polled until it reads
        // 0 or BOARD_WAIT_MS passes.
        return waitUntil([&] { return instrument.ioDevices.lampLevel() == 0; }, BOARD_WAIT_MS);
    }
};

TEST_F(FaultMachine, ADisablingFaultStopsEverythingShowsTheErrorAndEndsDisabled)
{
    for (const int code : {603, 604, 409}) {
        SCOPED_TRACE(code);
        // The previous code leaves faults held off, motor commands recorded and the lamp off, so
        // each iteration restores all three.
        resetFaults();
        motor.commands.clear();
        lamp.on(300);
        ASSERT_TRUE(boardCaughtUp());
        auto machine = start(code);
        EXPECT_FALSE(faults()->has_faulted()) << "taken over and cleared";
        int exitCode = 0;
        // A disabling fault ends on its first tick, with no motion beyond the single Abort command
        // below.
        EXPECT_EQ(machine->fsm(NO_MSG, exitCode), FsmBase::FSM_DONE);
        EXPECT_EQ(exitCode, FaultFsm::DISABLED);
        EXPECT_TRUE(faults()->ignore_faults);
        EXPECT_EQ(motor.commands, (QList<RecordingMotor::Command>{{Motor::Abort, 0, 0}}));
        EXPECT_TRUE(lampIsOff());
        EXPECT_TRUE(shows(systemError(code)));
    }
}

TEST_F(FaultMachine, ARunAbortWithTheLatchFlagMakesSafeOpensTheLidAndReturnsToIdle)
{
    auto machine = start(607);
    reference.reinitialize();
    // The run abort's first tick draws the aborting screen with argument 3.
    reference.display_ABORTING(3);
    int exitCode = 0;
    machine->fsm(NO_MSG, exitCode);
    EXPECT_TRUE(shows(reference));
    // Raised before the hold-off: current in the registry until the end clears it.
    faults()->generalFault(e_fault(209), QStringLiteral("test"));
    QList<int> states;
    // The loop is bounded at 30 ticks. Each tick spent in ABORT must hold further faults off.
    for (int tick = 0; tick < 30 && exitCode != FaultFsm::FIT_TO_RUN; ++tick) {
        machine->fsm(NO_MSG, exitCode);
        states.append(machine->currentState());
        if (machine->currentState() == FaultFsm::ABORT) {
            EXPECT_TRUE(faults()->ignore_faults);
        }
    }
    EXPECT_EQ(exitCode, FaultFsm::FIT_TO_RUN);
    // The lid opens from the first latch pulse in SetUp, so the course never enters the
    // door-waiting states.
    EXPECT_FALSE(states.contains(FaultFsm::OPEN_DOOR));
    EXPECT_FALSE(states.contains(FaultFsm::DID_DOOR_OPEN));
    EXPECT_FALSE(faults()->ignore_faults);
    EXPECT_FALSE(faults()->has_faulted());
    // This is the same command sequence the discard abort sends below.
    EXPECT_EQ(motor.codes(), (QList<int>{7, 2, 1, 4, 3}));
    EXPECT_TRUE(lampIsOff());
    EXPECT_EQ(lidSwitches.status.load(), 1) << "the lid was opened";
}

TEST_F(FaultMachine, ADiscardAbortWaitsForTheBumperBarAndKeepsItsScreen)
{
    auto machine = start(608);
    ASSERT_TRUE(tickUntil(*machine, FaultFsm::OPEN_DOOR, 20));
    EXPECT_EQ(motor.codes(), (QList<int>{7, 2, 1, 4, 3}));
    reference.reinitialize();
    reference.display_ABORTING_DISCARD();
    int exitCode = 0;
    // Every message other than BUMPER_BAR leaves the machine waiting in OPEN_DOOR.
    for (const e_msg msg : {NO_MSG, RUN_BUTTON, ESCAPE, UP_BUTTON, DOWN_BUTTON, ENTER_BUTTON, KYBD_ENTER})
        EXPECT_EQ(machine->fsm(msg, exitCode), FsmBase::FSM_RUNNING) << msg;
    EXPECT_EQ(machine->currentState(), FaultFsm::OPEN_DOOR);
    EXPECT_TRUE(shows(reference)) << "not replaced by the recoverable-error screen";
    EXPECT_EQ(lidSwitches.status.load(), 0) << "the lid stays shut";
    ASSERT_TRUE(boardCaughtUp());
    // The lamp still reads the 300 set up in SetUp.
    EXPECT_EQ(instrument.ioDevices.lampLevel(), 300) << "the lamp is left alone";

    machine->fsm(BUMPER_BAR, exitCode);
    EXPECT_EQ(machine->currentState(), FaultFsm::DID_DOOR_OPEN);
    EXPECT_EQ(runToEnd(*machine, 3), FaultFsm::FIT_TO_RUN);
    EXPECT_FALSE(faults()->ignore_faults);
    EXPECT_FALSE(faults()->has_faulted());
}

TEST_F(FaultMachine, TheBumperBarKeepsPollingWhileTheLatchFailsToOpenTheLid)
{
    // The lid never opens, so each poll after the bumper bar counts as a failed opening.
    instrument.lid.setLatchSticks(true);
    auto machine = start(608);
    ASSERT_TRUE(tickUntil(*machine, FaultFsm::OPEN_DOOR, 20));
    const int depth = lcd.windepth;
    int exitCode = 0;
    machine->fsm(BUMPER_BAR, exitCode);
    for (int tick = 0; tick < 5; ++tick)
        EXPECT_EQ(machine->fsm(NO_MSG, exitCode), FsmBase::FSM_RUNNING);
    EXPECT_EQ(lcd.windepth, depth + 1) << "the manual-open window asks for the lid";
    // Only the first three polls pause for 1 s each (3 × 1000 ms); the later polls add no pause.
    EXPECT_EQ(clock.sleptMs(), 3000);
    // Opening the lid by hand ends the polling, and the course then finishes fit to run.
    ASSERT_TRUE(setLid(true));
    EXPECT_EQ(runToEnd(*machine, 3), FaultFsm::FIT_TO_RUN);
}

TEST_F(FaultMachine, ALidAlreadyOpenAtTheBumperBarFiresNoLatch)
{
    auto machine = start(608);
    ASSERT_TRUE(tickUntil(*machine, FaultFsm::OPEN_DOOR, 20));
    ASSERT_TRUE(setLid(true));
    const int pulses = instrument.ioDevices.latchPulses();
    int exitCode = 0;
    machine->fsm(BUMPER_BAR, exitCode);
    machine->fsm(NO_MSG, exitCode);
    EXPECT_EQ(machine->currentState(), FaultFsm::ABORT_COMPLETE);
    EXPECT_EQ(machine->fsm(NO_MSG, exitCode), FsmBase::FSM_DONE);
    EXPECT_EQ(exitCode, FaultFsm::FIT_TO_RUN);
    // A lid that is already open needs no latch pulse and no 1 s pause.
    EXPECT_EQ(clock.sleptMs(), 0);
    ASSERT_TRUE(boardCaughtUp());
    EXPECT_EQ(instrument.ioDevices.latchPulses(), pulses);
}

TEST_F(FaultMachine, AMotionErrorIsDebouncedMadeSafeAndShownUntilTheLidIsOpened)
{
    auto machine = start(209);
    reference.reinitialize();
    reference.display_ABORTING(FaultFsm::ONLY_PRINT_ABORTING);
    int exitCode = 0;
    // The motion error is debounced for 40 ticks: ticks 1 to 39 stay recoverable without holding
    // faults off.
    for (int tick = 1; tick <= 39; ++tick)
        machine->fsm(NO_MSG, exitCode);
    EXPECT_EQ(machine->currentState(), FaultFsm::FAULT_RECOVERABLE);
    EXPECT_TRUE(shows(reference));
    EXPECT_FALSE(faults()->ignore_faults);
    machine->fsm(NO_MSG, exitCode);
    EXPECT_EQ(machine->currentState(), FaultFsm::ABORT) << "the 40th tick ends the debounce";
    machine->fsm(NO_MSG, exitCode);
    // As in the child protocol, the entry tick only sets the abort child up; its first command
    // goes out on the next tick.
    EXPECT_TRUE(motor.commands.isEmpty()) << "the abort child is only set up on the 41st tick";
    EXPECT_TRUE(faults()->ignore_faults);
    machine->fsm(NO_MSG, exitCode);
    EXPECT_EQ(motor.codes(), (QList<int>{7}));

    ASSERT_TRUE(tickUntil(*machine, FaultFsm::OPEN_DOOR, 20));
    // One tick in OPEN_DOOR draws the recoverable-error screen with the catalogue text of 209.
    machine->fsm(NO_MSG, exitCode);
    reference.reinitialize();
    reference.display_SYSTEM_RECOV_ERROR(209, "Motor|Motion error");
    EXPECT_TRUE(shows(reference));
    EXPECT_EQ(lidSwitches.status.load(), 0);
    machine->fsm(BUMPER_BAR, exitCode);
    EXPECT_EQ(runToEnd(*machine, 3), FaultFsm::FIT_TO_RUN);
    EXPECT_EQ(lidSwitches.status.load(), 1);
    EXPECT_FALSE(faults()->has_faulted());
}

TEST_F(FaultMachine, ADisablingFaultDuringTheDebounceDisablesWithTheMotionErrorShown)
{
    struct Case {
        int raisedBeforeTick;
        int exitCode;  // when the machine ends, or -1 while it still runs
        int state;
    };
    // A debounce that completes in the tick that finds the fault wins.
    for (const Case& c : {Case{10, FaultFsm::DISABLED, 0}, Case{40, -1, FaultFsm::ABORT}}) {
        SCOPED_TRACE(c.raisedBeforeTick);
        resetFaults();
        auto machine = start(209);
        int exitCode = -1;
        for (int tick = 1; tick < c.raisedBeforeTick; ++tick)
            machine->fsm(NO_MSG, exitCode);
        faults()->generalFault(e_fault(603), QStringLiteral("test"));
        machine->fsm(NO_MSG, exitCode);
        if (c.exitCode < 0) {
            EXPECT_EQ(machine->currentState(), c.state);
            continue;
        }
        EXPECT_EQ(machine->currentState(), FaultFsm::FAULT_NONRECOVERABLE);
        EXPECT_EQ(runToEnd(*machine, 1), c.exitCode);
        // The screen keeps the motion error 209, while the registry keeps 603 as its last fault.
        EXPECT_TRUE(shows(systemError(209)));
        EXPECT_EQ(faults()->get_last_fault_code(), 603) << "the new fault stays current";
    }
}

TEST_F(FaultMachine, ALidOpenedDuringTheAbortDisablesWithTheDoorFault)
{
    // The motor leaves its commands unfinished, so the abort stays at its first command while the
    // lid opens.
    motor.completeAll = false;
    auto machine = start(608);
    ASSERT_TRUE(tickUntil(*machine, FaultFsm::ABORT, 3));
    int exitCode = 0;
    for (int tick = 0; tick < 3; ++tick)
        machine->fsm(NO_MSG, exitCode);
    ASSERT_EQ(motor.codes(), (QList<int>{7}));
    ASSERT_TRUE(setLid(true));
    EXPECT_EQ(runToEnd(*machine, 5), FaultFsm::DISABLED) << "the course of a disabling fault";
    EXPECT_EQ(machine->faultCode(), 603);
    EXPECT_TRUE(shows(systemError(603)));
    EXPECT_TRUE(lampIsOff());
    // The disabling course sends the command once more after the abort's first.
    EXPECT_EQ(motor.codes(), (QList<int>{7, 7}));
    EXPECT_TRUE(faults()->ignore_faults) << "disabled: further faults stay held off";
}

TEST_F(FaultMachine, LowMemoryAtSetUpReplacesTheMotionErrorBy604)
{
    // The small memory figure makes set-up swap the pending 209 for 604.
    writeMemInfo(999);
    auto machine = start(209);
    EXPECT_EQ(machine->faultCode(), 604);
    EXPECT_EQ(runToEnd(*machine, 2), FaultFsm::DISABLED);
    EXPECT_TRUE(shows(systemError(604)));
}

TEST_F(FaultMachine, NoFaultOfAHandledTypeEndsFitToRun)
{
    // 801 has no course in this machine: init logs a bad state and raises 808, and the end clears
    // both.
    faults()->generalFault(e_fault(801), QStringLiteral("test"));  // only reportable
    FaultFsm machine(&oxel.oxel());
    machine.init();
    EXPECT_TRUE(log.contains(QStringLiteral("STATE FAULT: Bad state = ")));
    int exitCode = 0;
    EXPECT_EQ(machine.fsm(NO_MSG, exitCode), FsmBase::FSM_DONE);
    EXPECT_EQ(exitCode, FaultFsm::FIT_TO_RUN);
    EXPECT_FALSE(faults()->has_faulted()) << "the 808 raised for it is cleared too";
    EXPECT_FALSE(faults()->ignore_faults);
}

// A disabling fault raised on a link thread while the machine takes the pending motion error
// over is never lost: the machine either takes it or leaves it current for its next look. The
// raise is swept across the machine's set-up, so that some raises land between its reading the
// fault and its clearing it.
TEST_F(FaultMachine, AFaultRaisedOnAnotherThreadDuringTheTakeOverIsNeverLost)
{
    constexpr int ROUNDS = 20000;
    // Logging is off so that 20000 rounds do not fill the capture.
    LogCapture::setThreshold(LogLevel::OFF);
    FaultFsm machine(&oxel.oxel());
    // The spins of the raiser's delay that last about as long as one set-up; only the spread of
    // the raise moments depends on it, not the verdict.
    const auto setUpStart = std::chrono::steady_clock::now();
    // One hundred set-ups are timed together to average out the noise of a single one.
    for (int i = 0; i < 100; ++i) {
        faults()->generalFault(e_fault(209), QString());
        machine.init();
    }
    const auto setUp = (std::chrono::steady_clock::now() - setUpStart) / 100;
    // The volatile counter keeps each spin loop doing real work, so spins can stand for time.
    volatile long spin = 0;
    const auto spinStart = std::chrono::steady_clock::now();
    for (long i = 0; i < 1000000; ++i)
        spin = spin + 1;
    const auto perMillionSpins = std::chrono::steady_clock::now() - spinStart;
    // The number of spins in about two set-ups: with a 50 µs set-up and 2 ms per million spins,
    // maxDelay = 2·1e6·50/2000 = 50000. It is at least 1, because it is used as a modulus.
    const long maxDelay = std::max<long>(1, long(2.0 * 1e6 * double(setUp.count()) / double(perMillionSpins.count())));

    std::atomic<int> go{0};
    std::atomic<int> raised{0};
    std::thread raiser([&] {
        for (int round = 1; round <= ROUNDS; ++round) {
            // The raiser waits for this round's go, so each raise belongs to exactly one
            // take-over.
            while (go.load() != round) {
            }
            volatile long wait = 0;
            // round·7919 mod maxDelay spreads the raises over the set-up; with maxDelay 50000,
            // round 3 waits 23757 spins.
            for (long i = 0, delay = (round * 7919L) % maxDelay; i < delay; ++i)
                wait = wait + 1;
            reportFault(e_fault(604), QString());
            raised.store(round);
        }
    });
    int lost = 0;
    for (int round = 1; round <= ROUNDS; ++round) {
        resetFaults();
        faults()->generalFault(e_fault(209), QString());
        // Go is given just before init, so the raise can land at any point during the take-over.
        go.store(round);
        machine.init();
        // The verdict waits until this round's raise has certainly happened.
        while (raised.load() != round) {
        }
        // The raise counts as lost only when neither the machine took 604 nor the registry still
        // holds it as current.
        if (machine.faultCode() != 604 && faults()->get_last_fault_code() != 604)
            ++lost;
    }
    raiser.join();
    LogCapture::setThreshold(LogLevel::TRACE);
    EXPECT_EQ(lost, 0) << "of " << ROUNDS << " raises";
}

}  // namespace
