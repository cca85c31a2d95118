// The system clock of the instrument's board: the kernel's clock, set with settimeofday.
#include "platform/SystemClockLinux.h"

#include "fsm/MachineClock.h"

#include <sys/time.h>

#include <cerrno>

SystemClock::TimePoint SystemClockLinux::now() const
{
    return MachineClock::instance().wallTime();
}

int SystemClockLinux::set(time_t seconds)
{
    const timeval value{seconds, 0};
    return ::settimeofday(&value, nullptr) == 0 ? 0 : errno;
}
