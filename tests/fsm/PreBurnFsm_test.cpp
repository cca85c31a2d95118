// The pre-burn: a spin run to its end on the machine clock, the Run button's abort, and the run
// count while the rotor spins.
#include "MachineRig.h"

#include "fsm/PreBurnFsm.h"

namespace {

using Cmd = RecordingMotor::Command;

class PreBurn : public MachineRig {
protected:
    void SetUp() override
    {
        MachineRig::SetUp();
        // These values reach the drive: the spin is sent as RunSpeedCal with 9000 and 700.
        ASSERT_TRUE(root.writeConfiguration("<burnIn.pre value=\"true\"/>\n<burnIn.pre.speed value=\"9000\"/>\n"
                                            "<burnIn.pre.time value=\"700\"/>\n"));
        config.init(Oxel::configFileList);
        system.get();
        machineData->home = 1950;
        machine = std::make_unique<PreBurnFsm>(&oxel.oxel());
        machine->init();
    }
    // Cleans the configuration and clears the file list pointer, so the next test does not find
    // this test's settings.
    void TearDown() override
    {
        config.clean();
        Config::configFileList = nullptr;
        MachineRig::TearDown();
    }
    // Ticks until the machine is in `state` or done (its exit code then) or 40 ticks pass; the
    // state of each tick, as the tick began.
    QList<int> ticksUntil(int state, int& exitCode, e_msg msg = NO_MSG)
    {
        QList<int> states;
        exitCode = -1;
        // The state is checked before each tick. A machine already in `state` therefore returns an
        // empty list.
        for (int tick = 0; tick < 40 && machine->currentState() != state; ++tick) {
            states.append(machine->currentState());
            if (machine->fsm(msg, exitCode) == FsmBase::FSM_DONE)
                break;
        }
        return states;
    }
    // Spins `seconds` of machine time in ticks of 10 s; the run count gained.
    int spin(int seconds)
    {
        const int before = system.runCount;
        int exitCode = -1;
        // Each step adds 10 s and one tick, and the loop rounds up. spin(590) is 59 ticks, and
        // spin(5) would still be one 10 s tick.
        for (int s = 0; s < seconds; s += 10) {
            clock.advance(std::chrono::seconds(10));
            machine->fsm(NO_MSG, exitCode);
        }
        return system.runCount - before;
    }

    std::unique_ptr<PreBurnFsm> machine;
};

TEST_F(PreBurn, AFullSpinCountsRunsEveryFiveMinutesThenIndexesAndClearsTheSetting)
{
    int exitCode = -1;
    // The drive is not enabled: enable first, then release the rotor.
    EXPECT_EQ(ticksUntil(PreBurnFsm::SPIN, exitCode), (QList<int>{51, 51, 52}));
    // No time is advanced, so 40 ticks pass in SPIN without reaching STOP.
    EXPECT_EQ(ticksUntil(PreBurnFsm::STOP, exitCode, NO_MSG).size(), 40) << "the spin waits for its time";
    EXPECT_EQ(motor.commands.mid(0, 2), (QList<Cmd>{{Motor::Enable, 0, 0}, {Motor::RunSpeedCal, 9000, 700}}));
    // Counting from 0 s, 590 s crosses 300 s once. The next 100 s reach 690 s and cross 600 s
    // once.
    EXPECT_EQ(spin(590), 1) << "one run at 300 s";
    EXPECT_EQ(machine->currentState(), PreBurnFsm::SPIN);
    EXPECT_EQ(spin(100), 1) << "the second run at 600 s";
    EXPECT_EQ(machine->currentState(), PreBurnFsm::SPIN);
    // With completeAll off, the machine reaches STOP at 700 s. It stays there through 300 more
    // seconds until completeAll is turned on again.
    motor.completeAll = false;
    EXPECT_EQ(spin(10), 0);
    EXPECT_EQ(machine->currentState(), PreBurnFsm::STOP) << "the spin ends at 700 s";
    EXPECT_EQ(spin(300), 0) << "no run counted after the spin";
    EXPECT_EQ(machine->currentState(), PreBurnFsm::STOP) << "waiting for the abort";
    motor.completeAll = true;
    // codes().mid(2) skips the enable and the spin sent at the start.
    EXPECT_EQ(runToEnd(*machine, 10), PreBurnFsm::EXIT_SPUN);
    EXPECT_EQ(motor.codes().mid(2), (QList<int>{Motor::Abort, Motor::Enable, Motor::CaptureIndex}));
    // Read with a default of true, so a missing setting would fail the check as well.
    EXPECT_FALSE(config.booleanValue(QStringLiteral("burnIn.pre"), true));
    machine->stopCycling();
    EXPECT_EQ(machine->currentState(), PreBurnFsm::INDEX) << "a late stop does nothing";
}

// The drive is already enabled and the actuator captured, so the enabling tick leads straight to
// RETRACTOR_OUT.
TEST_F(PreBurn, TheRunButtonParksTheRotorAtHomeAndOpensTheLid)
{
    letLatchOpenTheLid();
    motor.enabled = true;
    actuator.state = OxelActuator::CAPTURED;
    int exitCode = -1;
    EXPECT_EQ(ticksUntil(PreBurnFsm::RETRACTOR_OUT, exitCode), (QList<int>{51})) << "already enabled";
    // The release goes to the board on the state's entry tick; the machine waits for its state.
    const int sent = instrument.actuator.commands();
    machine->fsm(NO_MSG, exitCode);
    EXPECT_TRUE(waitUntil([&] { return instrument.actuator.commands() == sent + 1; }, BOARD_WAIT_MS));
    // The actuator is set back to CAPTURED after the release command. The machine then stays in
    // RETRACTOR_OUT until RELEASED is set.
    actuator.state = OxelActuator::CAPTURED;
    machine->fsm(NO_MSG, exitCode);
    EXPECT_EQ(machine->currentState(), PreBurnFsm::RETRACTOR_OUT);
    actuator.state = OxelActuator::RELEASED;
    machine->fsm(NO_MSG, exitCode);
    machine->fsm(NO_MSG, exitCode);
    EXPECT_EQ(machine->currentState(), PreBurnFsm::SPIN);
    EXPECT_EQ(spin(300), 1);
    // The pulse count before the abort, so the single pulse added shows that the lid was opened
    // once.
    const int pulses = instrument.ioDevices.latchPulses();
    motor.completeAll = false;
    machine->fsm(RUN_BUTTON, exitCode);
    EXPECT_EQ(machine->currentState(), PreBurnFsm::STOP);
    EXPECT_EQ(spin(600), 0) << "the run count stops with the spin";
    // The spin's end after the abort changes nothing: the course stays the abort's.
    machine->stopCycling();
    motor.completeAll = true;
    EXPECT_EQ(ticksUntil(PreBurnFsm::RE_CAPTURE, exitCode), (QList<int>{54, 55, 56, 58}));
    machine->fsm(NO_MSG, exitCode);
    // A second actuator command, the capture, has reached the board by now.
    EXPECT_TRUE(waitUntil([&] { return instrument.actuator.commands() == sent + 2; }, BOARD_WAIT_MS));
    machine->fsm(NO_MSG, exitCode);
    EXPECT_EQ(machine->currentState(), PreBurnFsm::RE_CAPTURE) << "the capture waits for the actuator";
    actuator.state = OxelActuator::CAPTURED;
    EXPECT_EQ(runToEnd(*machine, 5), PreBurnFsm::EXIT_ABORTED);
    EXPECT_EQ(motor.commands, (QList<Cmd>{{Motor::RunSpeedCal, 9000, 700},
                                          {Motor::Abort, 0, 0},
                                          {Motor::Enable, 0, 0},
                                          {Motor::CaptureIndex, 0, 0},
                                          {Motor::GoToPosition, 1950, Oxel::DEFAULT_HOME_HOLD_TIME},
                                          {Motor::Disable, 0, 0}}));
    EXPECT_EQ(actuator.state.load(), OxelActuator::CAPTURED);
    ASSERT_TRUE(boardCaughtUp());
    EXPECT_EQ(instrument.ioDevices.latchPulses() - pulses, 1);
    EXPECT_TRUE(config.booleanValue(QStringLiteral("burnIn.pre"), false)) << "the setting stays";
}

TEST_F(PreBurn, TheSpinShowsTheDrivesRemainingTimeAndTheAbortScreen)
{
    motor.enabled = true;
    actuator.state = OxelActuator::RELEASED;
    int exitCode = -1;
    ticksUntil(PreBurnFsm::SPIN, exitCode);
    machine->fsm(NO_MSG, exitCode);
    // 125 remaining shows as 2 and 5, since 2 × 60 + 5 = 125. The Run button then replaces it with
    // the aborting screen.
    motor.remaining = 125;
    machine->fsm(NO_MSG, exitCode);
    reference.display_time_remaining(2, 5);
    EXPECT_TRUE(shows(reference));
    machine->fsm(RUN_BUTTON, exitCode);
    reference.display_ABORTING(3);
    EXPECT_TRUE(shows(reference));
}

}  // namespace
