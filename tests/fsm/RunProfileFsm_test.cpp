// The centrifuge run machine with a scripted drive: the course through the phases, the run
// button, speed errors, quiet mode, the run count and the phase screens.
#include "MachineRig.h"

#include "fsm/RunProfileFsm.h"

#include <vector>

namespace {

using Cmd = RecordingMotor::Command;

// One tick: its message and what the drive reports on it.
struct Tick {
    // The message passed to fsm on this tick.
    e_msg msg = NO_MSG;
    // What speedCheckError reports on this tick.
    bool speedError = false;
    // Whether every drive command reports complete on this tick.
    bool complete = false;
};
const Tick idle{};
const Tick step{MOTOR_STEP};
const Tick press{RUN_BUTTON};
// Only the speed check fails on this tick. There is no message and no completion.
const Tick slow{NO_MSG, true};
// Only completion is reported on this tick. There is no message and the speed check passes.
const Tick done{NO_MSG, false, true};

class RunProfile : public MachineRig {
protected:
    std::unique_ptr<RunProfileFsm> make(bool quiet)
    {
        auto machine = std::make_unique<RunProfileFsm>(&oxel.oxel(), quiet);
        // Every fault the machine raises is collected as its code, in order.
        QObject::connect(machine.get(), &FsmBase::fault, [this](e_fault code, const QString&) { faults.push_back(int(code)); });
        machine->init();
        return machine;
    }
    // Runs the script; the state after each tick, and the exit code once done (-1 before).
    std::vector<int> play(RunProfileFsm& machine, const std::vector<Tick>& ticks, int& exitCode)
    {
        std::vector<int> states;
        exitCode = -1;
        for (const Tick& t : ticks) {
            // The drive's replies are set before each tick, so each tick sees only its own script
            // entry.
            motor.speedError = t.speedError;
            motor.completeAll = t.complete;
            int code = -1;
            // exitCode keeps the code of the last tick that returned FSM_DONE.
            if (machine.fsm(t.msg, code) == FsmBase::FSM_DONE)
                exitCode = code;
            states.push_back(machine.currentState());
        }
        return states;
    }
    void SetUp() override
    {
        MachineRig::SetUp();
        // By default no drive command reports complete.
        motor.completeAll = false;
        system.get();
    }

    std::vector<int> faults;
};

}  // namespace

TEST_F(RunProfile, PhasesFollowTheStepMessagesAndTheRunButtonOrASpeedErrorEndsThem)
{
    struct Case {
        const char* name;
        bool quiet;
        std::vector<Tick> ticks;
        // The state is recorded after each tick. For example, in "slow rotor in the mix" the
        // states are idle 1, step 2, slow 6 with fault 207, and then a press is ignored, staying
        // in 6.
        std::vector<int> states;  // after each tick
        int exitCode;             // -1: still running
        std::vector<int> faults;
        int runs;
    };
    const Tick other{BUMPER_BAR};
    const Tick stepWhileSlow{MOTOR_STEP, true};
    const Case cases[] = {
        {"a whole cycle", false, {idle, step, idle, step, idle, step, idle, step, idle},
         {1, 2, 2, 3, 3, 4, 4, 5, 5}, 5, {}, 1},
        {"completion ends the stop without a step", false, {idle, step, step, step, done, idle},
         {1, 2, 3, 4, 5, 5}, 5, {}, 1},
        {"a quiet cycle ends the same", true, {idle, step, step, step, step, idle}, {1, 2, 3, 4, 5, 5}, 5, {}, 1},
        {"other messages change nothing", false, {idle, other, {ESCAPE}, {ENTER_BUTTON}, step, other},
         {1, 1, 1, 1, 2, 2}, -1, {}, 1},
        {"press before the mix: not counted", false, {press, idle}, {7, 7}, -1, {607}, 0},
        {"quiet press ends on its own tick", true, {idle, press}, {1, 7}, 7, {}, 0},
        {"press during the mix", false, {idle, step, idle, press, press}, {1, 2, 2, 7, 7}, -1, {607}, 1},
        {"press during the spin", false, {idle, step, step, idle, press}, {1, 2, 3, 3, 7}, -1, {608}, 1},
        {"press while stopping", false, {idle, step, step, step, press}, {1, 2, 3, 4, 7}, -1, {608}, 1},
        {"press when the stop has just finished", false, {idle, step, step, step, done, press},
         {1, 2, 3, 4, 5, 7}, -1, {608}, 1},
        {"slow rotor in the mix", false, {idle, step, slow, slow, press, slow}, {1, 2, 6, 6, 6, 6}, -1, {207}, 1},
        {"slow rotor in the spin: no countdown or step that tick", false, {idle, step, step, stepWhileSlow, idle},
         {1, 2, 3, 6, 6}, -1, {207}, 1},
        {"quiet slow rotor ends on the next tick", true, {idle, step, slow, idle}, {1, 2, 6, 6}, 6, {}, 1},
        {"speed is not judged while stopping", false, {idle, step, step, step, slow, stepWhileSlow, slow},
         {1, 2, 3, 4, 4, 5, 5}, 5, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        faults.clear();
        motor.commands.clear();
        // runCount is compared as a difference, since the cases share one fixture.
        const int runsBefore = system.runCount;
        auto machine = make(c.quiet);
        int exitCode = -1;
        EXPECT_EQ(play(*machine, c.ticks, exitCode), c.states);
        EXPECT_EQ(exitCode, c.exitCode);
        EXPECT_EQ(faults, c.faults);
        EXPECT_EQ(system.runCount - runsBefore, c.runs);
        // The one drive command, unless the press came before the first state's entry.
        const bool started = c.ticks.front().msg != RUN_BUTTON;
        const QList<Cmd> expected = started ? QList<Cmd>{{Motor::RunProfile, 0, 0}} : QList<Cmd>{};
        EXPECT_EQ(motor.commands, expected);
    }
    ASSERT_TRUE(boardCaughtUp());
    // The first two bytes stored on the board must match the record made from the final run count.
    EXPECT_EQ(instrument.eeprom.contents(0, 2), SystemInfo::record(system.runCount, serial).left(2));
}

TEST_F(RunProfile, EachPhaseShowsItsScreenWithTheDrivesRemainingTime)
{
    auto machine = make(false);
    int exitCode = -1;
    // 125 seconds is shown as 2:05 on the mix screen.
    motor.remaining = 125;
    play(*machine, {idle, step, idle}, exitCode);
    reference.display_MIXING_CYCLE();
    reference.display_time_remaining(2, 5);
    reference.update();
    EXPECT_TRUE(shows(reference));

    // 239 seconds is shown as 3:59 on the spin screen.
    motor.remaining = 3 * 60 + 59;
    play(*machine, {step, idle}, exitCode);
    reference.display_CENTRIFUGE_CYCLE();
    reference.display_time_remaining(3, 59);
    reference.update();
    EXPECT_TRUE(shows(reference));

    // The countdown goes on while stopping, on the spin's screen.
    motor.remaining = 7;
    // Entering the stop draws no new phase screen. Only the time changes, to 0:07.
    play(*machine, {step}, exitCode);
    reference.display_time_remaining(0, 7);
    reference.update();
    EXPECT_TRUE(shows(reference));
}

TEST_F(RunProfile, QuietEarlyEndsLogNoEntryLine)
{
    const struct {
        bool quiet;
        std::vector<Tick> ticks;
        const char* entry;
    } cases[] = {
        {false, {idle, press}, "ABORT: on entry"},
        {true, {idle, press}, "ABORT: on entry"},
        {false, {idle, step, slow, idle}, "ERROR_SPEED: on entry"},
        {true, {idle, step, slow, idle}, "ERROR_SPEED: on entry"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry + std::string(c.quiet ? " quiet" : ""));
        // A fresh capture is used for each case, so earlier cases' lines cannot match.
        LogCapture caseLog{LogLevel::TRACE};
        auto machine = make(c.quiet);
        int exitCode = -1;
        play(*machine, c.ticks, exitCode);
        EXPECT_TRUE(caseLog.contains(QStringLiteral("START_PROFILE: on entry")));
        // In quiet mode the START_PROFILE entry line is still logged, but not the ABORT or
        // ERROR_SPEED entry line.
        EXPECT_EQ(caseLog.contains(QLatin1String(c.entry)), !c.quiet);
    }
}
