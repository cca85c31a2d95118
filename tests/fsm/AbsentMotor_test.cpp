// The stand-in for a rotor drive that start-up could not create: machines run on it without
// crashing, and nothing they wait for completes.
#include "MachineRig.h"

#include "fsm/AbortFsm.h"
#include "fsm/FaultFsm.h"
#include "machine/motor/AbsentMotor.h"

namespace {

// Gives machines built on the rig's oxel a drive that start-up could not create.
class WithoutDrive : public MachineRig {
protected:
    void SetUp() override
    {
        MachineRig::SetUp();
        // The swap happens after the rig's setup, so anything the rig installed is replaced before
        // a machine is built.
        oxel.oxel().motor = &absent;
    }
    AbsentMotor absent;
};

TEST_F(WithoutDrive, EveryCommandIsRefusedAndNeverCompletes)
{
    // Covers every command code from CaptureIndex to Reinitialize, 7 included, which the log check
    // below relies on.
    for (int code = Motor::CaptureIndex; code <= Motor::Reinitialize; ++code) {
        const auto command = Motor::MotorCommand(code);
        EXPECT_FALSE(absent.command(command, 1, 2)) << code;
        EXPECT_FALSE(absent.commandComplete(command)) << code;
    }
    absent.motorSlice_20Hz();
    EXPECT_FALSE(absent.isEnabled());
    EXPECT_EQ(absent.runTimeRemaining(), 0);
    EXPECT_TRUE(log.contains(QStringLiteral("No rotor drive: command 7 (1, 2) refused")));
}

TEST_F(WithoutDrive, TheAbortHoldsAtTheDriveAbortAndADisablingFaultStillEnds)
{
    AbortFsm abort(&oxel.oxel(), AbortFsm::STEP_RE_HOME, NO_FAULT, QString());
    abort.init();
    // -1 means the abort has not finished in 10 ticks: it holds at ABORT_DISABLE waiting for a
    // completion that never comes.
    EXPECT_EQ(runToEnd(abort, 10), -1);
    EXPECT_EQ(abort.currentState(), AbortFsm::ABORT_DISABLE);

    // After fault 800 is raised, the fault machine still reaches DISABLED within one tick.
    FaultHandler::Instance()->generalFault(e_fault(800), QStringLiteral("no drive"));
    FaultFsm fault(&oxel.oxel());
    fault.init();
    EXPECT_EQ(runToEnd(fault, 1), FaultFsm::DISABLED);
}

}  // namespace
