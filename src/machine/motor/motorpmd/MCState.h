// The mode and step state of the motion chip drive's machine.
#pragma once

#include <functional>

// Which mode runs, which step runs on this tick and the next, and whether the step still has to
// hand its sequence to the link. Time in mode is read from the drive's clock.
struct MCState {
    // The step that ends every mode.
    static constexpr int LAST = -1;
    // Mode numbers.
    enum Mode {
        IDLE = 100,
        INIT = 200,
        INDEX = 300,
        POSITION = 400,
        PROFILE = 500,
        ENABLE = 600,
        DISABLE = 601,
        DECEL = 700,
        SPEEDCHECK = 800,
        SPEEDCAL = 900,
        GETPOS = 1000,
    };

    int mode = IDLE;
    bool newMode = false;
    int step = 0;
    int nextStep = 0;
    bool stepEntry = false;
    bool cmdSent = false;
    bool modeFailed = false;
    // Seconds in mode, taken at the start of the tick.
    float elapsed = 0;
    // Seconds of the clock when the mode started.
    double modeStart = 0;
    const char* modeName = "";
    const char* stepName = "";
    // Seconds of the real-time clock.
    std::function<double()> clock;

    void setMode(int m)
    {
        mode = m;
        newMode = true;
    }
    bool exiting() const { return nextStep != step; }
    float timeInMode() const { return float(clock() - modeStart); }
};
