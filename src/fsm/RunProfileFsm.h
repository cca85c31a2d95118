// The centrifuge run machine: one mix, spin and stop profile of the rotor with its countdown.
#pragma once

#include "fsm/FsmBase.h"
#include "fsm/TimeDisplay.h"

#include <QString>

// Starts the drive's run profile and follows its step messages: the first means the mix began,
// the second the spin, the third the stop. Shows each phase's screen and the remaining time, and
// counts the run when the mix begins. The run button and a speed error end the cycle early: in
// normal mode by raising a fault (607 before the spin, 608 from the spin on; 207) and staying
// put for the fault handling, in quiet mode by ending with 7 or 6 for the parent to handle. Never
// stops the drive itself.
class RunProfileFsm : public FsmBase {
    Q_OBJECT
public:
    enum e_state {
        START_PROFILE = 1,
        MIX = 2,
        CENTRIFUGE = 3,
        STOPPING = 4,
        FINISHED = 5,
        ERROR_SPEED = 6,
        ABORT = 7,
    };

    RunProfileFsm(Oxel* oxel, bool quiet);
    ~RunProfileFsm() override;

    e_fsm_result fsm(e_msg msg, int& exitCode) override;
    void init() override;

    // On the drive's step message: logs leaving `name` and moves on to `next`.
    void checkStartOfNextStep(e_msg msg, e_state next, const QString& name);
    // Shows the drive's remaining run time.
    void displayTime(const QString& name);

    int currentState() const { return state; }

private:
    static QString stateName(int state);
    void logState(int state, const char* when);
    // The speed test of the mix and the spin: true when it moved the machine to ERROR_SPEED.
    bool speedFailed();

    bool spinReached = false;
    bool aborted = false;
    bool quiet;
    int state = START_PROFILE;
    int prevState = 0;
    TimeDisplay timeDisplay;
};
