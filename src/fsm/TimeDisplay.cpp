// The countdown on the LCD during long steps, and the time elapsed since a reference instant.
#include "fsm/TimeDisplay.h"

#include "Oxel.h"
#include "machine/lcd/OxelLcd.h"

TimeDisplay::TimeDisplay(Oxel* oxel_) : oxel(oxel_) {}

int TimeDisplay::setReferenceTime()
{
    referenceTime = MachineClock::instance().wallTime();
    return 0;
}

float TimeDisplay::getTimeSinceReference() const
{
    const std::chrono::duration<double> since = MachineClock::instance().wallTime() - referenceTime;
    return float(since.count());
}

void TimeDisplay::initTimeRemaining(float total)
{
    totalTime = total;
    timeRemaining = 60000;
}

void TimeDisplay::displayTimeRemaining(int seconds)
{
    timeRemaining = seconds;
    int minutes = seconds / 60;
    // The burn-in runs for hours; the LCD has two places for the minutes.
    if (oxel->burnIn)
        minutes %= 100;
    oxel->lcd->display_time_remaining(minutes, seconds - 60 * (seconds / 60));
    oxel->lcd->update();
}
