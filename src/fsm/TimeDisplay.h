// The countdown on the LCD during long steps, and the time elapsed since a reference instant.
#pragma once

#include "fsm/MachineClock.h"

#include <QObject>

class Oxel;

// Shows minutes and seconds ("%2d:%02d") on the LCD; in the burn-in mode the minutes wrap at 100.
// Elapsed time is measured on the machine clock's wall time, so a setting of the clock shifts it.
class TimeDisplay : public QObject {
    Q_OBJECT
public:
    explicit TimeDisplay(Oxel* oxel);

    // Takes now as the reference; returns 0.
    int setReferenceTime();
    // Seconds since the reference.
    float getTimeSinceReference() const;
    // Stores the total and starts the remaining time at 60000; draws nothing.
    void initTimeRemaining(float total);
    // Draws the remaining time and refreshes the LCD.
    void displayTimeRemaining(int seconds);

private:
    MachineClock::WallTime referenceTime;
    float totalTime = 0;
    int timeRemaining = 0;
    Oxel* oxel;
};
