// The pre-burn: one long spin of the rotor before the burn-in's measuring cycles.
#pragma once

#include "fsm/FsmBase.h"
#include "fsm/StepTimer.h"
#include "fsm/TimeDisplay.h"

// Enables the drive, releases the rotor and spins it at `burnIn.pre.speed` for `burnIn.pre.time`
// seconds while the LCD counts down and the run count rises every 5 minutes. A spin that ran its
// full time stops, re-indexes, clears `burnIn.pre` and ends with 57; the Run button stops it,
// parks the rotor at home, captures it, disables the drive, opens the lid and ends with 61. Both
// timers run on the machine clock and are looked at before each tick's work, so their slots act
// between ticks.
class PreBurnFsm : public FsmBase {
    Q_OBJECT
public:
    enum e_state {
        ENABLE = 51,
        RETRACTOR_OUT = 52,
        SPIN = 53,
        STOP = 54,
        RE_ENABLE = 55,
        INDEX = 56,
        GO_HOME = 58,
        RE_CAPTURE = 59,
        DISABLE = 60,
    };
    static constexpr int EXIT_SPUN = 57;
    static constexpr int EXIT_ABORTED = 61;
    static constexpr qint64 RUN_COUNT_PERIOD_MS = 300000;
    static constexpr int DEFAULT_SPEED = 10500;
    static constexpr int DEFAULT_TIME = 600;

    explicit PreBurnFsm(Oxel* oxel);

    e_fsm_result fsm(e_msg msg, int& exitCode) override;
    void init() override;

    int currentState() const { return state; }
    static QString stateName(int state);

public slots:
    // One run counted; at each 5-minute period while the spin's run-count timer runs.
    void every5Minutes();
    // The spin's time is up: in SPIN, the reading-cycle screen and STOP; nothing elsewhere.
    void stopCycling();

private:
    // Runs the timers that are due, as their slots would run between ticks.
    void serviceTimers();
    void runState(e_msg msg, int& exitCode);
    // Goes to `next` when the drive reports `command` (a Motor::MotorCommand) complete.
    void awaitCommand(int command, int next);

    bool stopped = false;
    int preBurnSpeed = DEFAULT_SPEED;
    int preBurnTime = DEFAULT_TIME;
    // Started with the spin, stopped in STOP: one run counted per period.
    StepTimer runCountTimer;
    // Periods of runCountTimer already counted.
    qint64 runsCounted = 0;
    // Started with the spin: stopCycling() once it reaches preBurnTime.
    StepTimer spinTimer;
    TimeDisplay timeDisplay;
    int state = ENABLE;
    int prevState = 0;
};
