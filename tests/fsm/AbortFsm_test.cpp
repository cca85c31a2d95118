// The abort machine: the steps of each mask in their order, the lid check while the rotor is
// worked on, the lid opening, and the fault at the end.
#include "MachineRig.h"

#include "fsm/AbortFsm.h"

namespace {

using Cmd = RecordingMotor::Command;

// Builds abort machines on the rig's oxel and keeps, in order, the code and info of every fault
// they emit.
class AbortMachine : public MachineRig {
protected:
    std::unique_ptr<AbortFsm> make(unsigned steps, int faultAtEnd = 0)
    {
        // The step mask chooses which parts of the abort run, and faultAtEnd is cast to e_fault.
        // The location string comes back as the fault's info, which the end-fault test checks.
        auto machine = std::make_unique<AbortFsm>(&oxel.oxel(), steps, e_fault(faultAtEnd), QStringLiteral("12:here:there"));
        // The connection is made before init and before any tick, so a fault raised on the very
        // first tick is still recorded.
        QObject::connect(machine.get(), &FsmBase::fault,
                         [this](e_fault code, const QString& info) { faults.append({code, info}); });
        machine->init();
        return machine;
    }
    // The step of each tick, until the machine is done (its exit code then) or 40 ticks pass.
    QList<int> run(AbortFsm& machine, int& exitCode, e_msg msg = NO_MSG)
    {
        // The state is read before each tick. The list therefore starts with the entry step and
        // leaves out whatever state follows the finishing tick.
        QList<int> steps;
        // Stays -1 when the machine does not finish within the tick limit, so a stuck machine
        // shows up as a wrong exit code.
        exitCode = -1;
        // The 40-tick cap stops a machine that waits forever on a completion from hanging the
        // test.
        for (int tick = 0; tick < 40; ++tick) {
            steps.append(machine.currentState());
            if (machine.fsm(msg, exitCode) == FsmBase::FSM_DONE)
                break;
        }
        return steps;
    }

    // The fixture never clears this list, so tests that build several machines clear it themselves
    // between cases.
    QList<QPair<int, QString>> faults;
};

TEST_F(AbortMachine, EachMaskRunsItsStepsInTheFixedOrder)
{
    letLatchOpenTheLid();
    // The six rotor steps, in their order. Mask 13 (1|4|8) runs step 101, then these six, then
    // 108, and ends on 109, as in its row of the table.
    const QList<int> rotor{102, 103, 104, 105, 106, 107};
    struct Case {
        unsigned mask;
        QList<int> steps;  // the step of each tick
        QList<int> codes;  // the drive commands, in order
        int latchPulses;
    };
    const Case cases[] = {
        {0, {102, 109}, {7}, 0},
        {1, {101, 109}, {}, 0},
        {2, {102, 109}, {7}, 0},
        {4, rotor + QList<int>{109}, {7, 2, 1, 4, 3}, 0},
        {8, {108, 109}, {}, 1},
        {12, rotor + QList<int>{108, 109}, {7, 2, 1, 4, 3}, 1},
        {14, rotor + QList<int>{108, 109}, {7, 2, 1, 4, 3}, 1},
        {13, QList<int>{101} + rotor + QList<int>{108, 109}, {7, 2, 1, 4, 3}, 1},
        {15, QList<int>{101} + rotor + QList<int>{108, 109}, {7, 2, 1, 4, 3}, 1},
        {16 + 1, {101, 109}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        // Each case starts with the lid shut. The lid step of the previous case leaves it open,
        // and an open lid would end the rotor steps early.
        ASSERT_TRUE(setLid(false));
        // Clearing the commands means codes() holds only this case's drive commands.
        motor.commands.clear();
        // Already captured: the capture step passes on its entry tick.
        actuator.state = OxelActuator::CAPTURED;
        // The board keeps a running total of latch pulses, so the case's count is the difference
        // from this value.
        const int pulsesBefore = instrument.ioDevices.latchPulses();
        auto machine = make(c.mask);
        int exitCode = 0;
        // BUMPER_BAR is passed on every tick, which shows that a message changes neither the steps
        // nor the commands.
        EXPECT_EQ(run(*machine, exitCode, BUMPER_BAR), c.steps) << "messages change nothing";
        EXPECT_EQ(exitCode, 109);
        EXPECT_EQ(motor.codes(), c.codes);
        // The latch pulses are read only once the simulated board has caught up with what the
        // machine sent.
        ASSERT_TRUE(boardCaughtUp());
        EXPECT_EQ(instrument.ioDevices.latchPulses() - pulsesBefore, c.latchPulses);
    }
    EXPECT_TRUE(faults.isEmpty());
}

TEST_F(AbortMachine, TheRotorGoesHomeAndEveryStepWaitsForItsCompletion)
{
    // A distinctive home position, so that the move command can be recognised by its target.
    machineData->home = 1950;
    // With completeAll off, a command stays pending until its code is put into motor.completed.
    motor.completeAll = false;
    auto machine = make(AbortFsm::STEP_RE_HOME);
    int exitCode = 0;
    // Each command is sent once, on its step's entry, and the step holds until it completes.
    for (const int code : {7, 2, 1, 4}) {
        // Three running ticks with no new command show that the step sends its command once and
        // then holds.
        for (int tick = 0; tick < 3; ++tick)
            ASSERT_EQ(machine->fsm(NO_MSG, exitCode), FsmBase::FSM_RUNNING);
        EXPECT_EQ(motor.codes().last(), code);
        EXPECT_EQ(motor.codes().count(code), 1);
        motor.completed.insert(code);
    }
    // The fourth command is the move home. It carries the configured home of 1950 and the capture
    // hold time as its arguments.
    EXPECT_EQ(motor.commands.last(), (Cmd{Motor::GoToPosition, 1950, OxelActuator::CAPTURE_HOLD_TIME}));
    // The capture waits for the actuator's captured state.
    const int sent = instrument.actuator.commands();
    for (int tick = 0; tick < 3; ++tick)
        machine->fsm(NO_MSG, exitCode);
    EXPECT_EQ(machine->currentState(), AbortFsm::CAPTURE);
    EXPECT_TRUE(waitUntil([&] { return instrument.actuator.commands() == sent + 1; }, BOARD_WAIT_MS));
    actuator.state = OxelActuator::CAPTURED;
    machine->fsm(NO_MSG, exitCode);
    EXPECT_EQ(machine->currentState(), AbortFsm::DISABLE);
    motor.completed.insert(Motor::Disable);
    EXPECT_EQ(runToEnd(*machine, 5), 109);
    // Every drive command other than the move carries zero for both of its arguments.
    for (const Cmd& c : motor.commands) {
        if (c.code != Motor::GoToPosition) {
            EXPECT_EQ(c, (Cmd{c.code, 0, 0}));
        }
    }
}

TEST_F(AbortMachine, CameraAndLampAreStopped)
{
    // The lamp is put on first so that its drop to 0 on the camera step's first tick can be seen.
    lamp.on(400);
    ASSERT_TRUE(waitUntil([&] { return instrument.ioDevices.lampLevel() == 400; }, BOARD_WAIT_MS));
    auto machine = make(AbortFsm::STEP_CAMERA);
    int exitCode = 0;
    machine->fsm(NO_MSG, exitCode);
    EXPECT_TRUE(waitUntil([&] { return instrument.ioDevices.lampLevel() == 0; }, BOARD_WAIT_MS));
}

TEST_F(AbortMachine, ALidOpenedWhileTheRotorIsWorkedOnEndsWith603And110)
{
    motor.completeAll = false;
    auto machine = make(AbortFsm::STEP_RE_HOME | AbortFsm::STEP_POP_LID, 607);
    int exitCode = 0;
    // One tick sends the first drive command, 7, which stays pending because nothing has completed
    // yet.
    runToEnd(*machine, 1);
    // Completing 7 and 2 lets the machine send 1 and stop at RE_INDEX, which waits on that
    // command.
    motor.completed = {Motor::Abort, Motor::Enable};
    runToEnd(*machine, 3);
    ASSERT_EQ(machine->currentState(), AbortFsm::RE_INDEX);
    ASSERT_TRUE(setLid(true));
    EXPECT_EQ(machine->fsm(NO_MSG, exitCode), FsmBase::FSM_DONE);
    EXPECT_EQ(exitCode, 110);
    // Because the run ended at RE_INDEX, codes 4 and 3 are never sent.
    EXPECT_EQ(motor.codes(), (QList<int>{7, 2, 1})) << "no later step runs";
    // The 607 given to make is not raised: the lid's 603 is the only fault.
    ASSERT_EQ(faults.size(), 1) << "603 and no fault at the end";
    EXPECT_EQ(faults[0].first, 603);
    EXPECT_TRUE(log.contains(QStringLiteral("state < FINISHED && ")));
}

// The lid is checked on every step that works on the rotor, the last (the drive's disable)
// included; the lid step itself opens it.
TEST_F(AbortMachine, ALidOpenedInAnyRotorStepEndsThere)
{
    for (const int step : {102, 103, 104, 105, 106, 107}) {
        SCOPED_TRACE(step);
        ASSERT_TRUE(setLid(false));
        faults.clear();
        motor.commands.clear();
        motor.completeAll = false;
        motor.completed.clear();
        actuator.state = OxelActuator::RELEASED;
        auto machine = make(AbortFsm::STEP_RE_HOME | AbortFsm::STEP_POP_LID);
        int exitCode = 0;
        // Every step before this one completes.
        const QList<int> codesBefore = QList<int>{7, 2, 1, 4, -1, 3}.mid(0, step - 102);
        for (const int code : codesBefore)
            if (code > 0)
                motor.completed.insert(code);
        // Step 107 can only be reached once the capture has passed, so the actuator is marked
        // captured for it.
        if (step > 106)
            actuator.state = OxelActuator::CAPTURED;
        // Up to 20 ticks are allowed to reach the chosen step. Its own command stays pending, so
        // the machine holds there.
        for (int tick = 0; tick < 20 && machine->currentState() != step; ++tick)
            ASSERT_EQ(machine->fsm(NO_MSG, exitCode), FsmBase::FSM_RUNNING);
        ASSERT_EQ(machine->currentState(), step);
        ASSERT_TRUE(setLid(true));
        EXPECT_EQ(machine->fsm(NO_MSG, exitCode), FsmBase::FSM_DONE);
        EXPECT_EQ(exitCode, 110);
        ASSERT_EQ(faults.size(), 1);
        EXPECT_EQ(faults[0].first, 603);
    }
}

TEST_F(AbortMachine, ALidAlreadyOpenStopsTheCameraThenEndsBeforeTheDriveAbort)
{
    ASSERT_TRUE(setLid(true));
    auto machine = make(13);
    int exitCode = 0;
    // Mask 13 includes the lid step. Even so, with the lid already open, the run stops at the
    // first rotor step (102) with 110, and no drive command is sent.
    EXPECT_EQ(run(*machine, exitCode), (QList<int>{101, 102}));
    EXPECT_EQ(exitCode, 110);
    EXPECT_TRUE(motor.commands.isEmpty());
}

TEST_F(AbortMachine, TheLidStepHasNoDoorCheckAndPulsesUntilTheLidOpens)
{
    // With a sticking latch the pulses do not open the lid, so the lid step keeps pulsing.
    instrument.lid.setLatchSticks(true);
    auto machine = make(AbortFsm::STEP_POP_LID);
    int exitCode = 0;
    machine->fsm(NO_MSG, exitCode);
    EXPECT_EQ(clock.sleptMs(), 2000) << "two polls on the entry tick";
    machine->fsm(NO_MSG, exitCode);
    machine->fsm(NO_MSG, exitCode);
    // Two more ticks add only 1000 ms in all. Three ticks give three latch pulses.
    EXPECT_EQ(clock.sleptMs(), 3000);
    EXPECT_EQ(lcd.windepth, 1) << "the manual-open window";
    ASSERT_TRUE(boardCaughtUp());
    EXPECT_EQ(instrument.ioDevices.latchPulses(), 3);
    ASSERT_TRUE(setLid(true));
    // Once the lid is open the step finishes, the run ends on 109 and the manual-open window is
    // closed.
    EXPECT_EQ(runToEnd(*machine, 3), 109);
    EXPECT_EQ(lcd.windepth, 0);
    EXPECT_TRUE(faults.isEmpty()) << "an open lid raises nothing here";
}

TEST_F(AbortMachine, TheFaultAtTheEndIsRaisedOnceWithItsLocation)
{
    auto machine = make(0, 607);
    int exitCode = 0;
    machine->fsm(NO_MSG, exitCode);
    // The end fault is not raised on the first tick. It is raised on the finishing tick, with the
    // location given to make.
    EXPECT_TRUE(faults.isEmpty());
    EXPECT_EQ(machine->fsm(NO_MSG, exitCode), FsmBase::FSM_DONE);
    EXPECT_EQ(faults, (QList<QPair<int, QString>>{{607, QStringLiteral("12:here:there")}}));
}

}  // namespace
