// The shared part of the two printer status machines: the operator window and the time-out.
#pragma once

#include "fsm/FsmBase.h"
#include "fsm/StepTimer.h"

// A status machine watches one printer after the print job machine has sent it a printout. When
// the printer needs the operator, the machine opens an LCD window, re-initialises the printer and
// waits for a key; the machine timer bounds both the watching and the wait.
class PrinterFsmBase : public FsmBase {
    Q_OBJECT
public:
    static constexpr int DEFAULT_TIMEOUT_MS = 120000;

    explicit PrinterFsmBase(Oxel* oxel);

    // Closes every window the machine opened, updating the LCD after each.
    void closeWindows();
    // Counts one more open window and sends the LCD.
    void updateLCD();
    // Called right after a window has been opened: the time-out counts from now, polling stops,
    // the selected printer is initialised again and the window is sent.
    void errorReset();

    // Whether the time-out has run out since init() or the last errorReset().
    bool timedOut() const { return timer.elapsed() >= timeoutMs; }

protected:
    StepTimer timer;
    // The external machine's offline window is up.
    bool windowShown = false;
    // LCD windows opened and not yet closed.
    int windowCount = 0;
    // False once errorReset() has run: the machine waits for the operator.
    bool pollPrinter = true;
    int timeoutMs = DEFAULT_TIMEOUT_MS;
};
