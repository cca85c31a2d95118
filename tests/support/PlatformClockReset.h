// Puts the platform's simulated system clock back on the machine clock when a test ends.
#pragma once

#include "platform/Platform.h"
#include "platform/SystemClock.h"

#include <chrono>

// For tests that set the platform clock while a FakeMachineClock (on a whole second) is
// installed: setting the clock to the machine clock's time clears the simulated offset.
class PlatformClockReset {
public:
    PlatformClockReset() = default;
    ~PlatformClockReset()
    {
        Platform::systemClock().set(std::chrono::system_clock::to_time_t(MachineClock::instance().wallTime()));
    }
    PlatformClockReset(const PlatformClockReset&) = delete;
    PlatformClockReset& operator=(const PlatformClockReset&) = delete;
};
