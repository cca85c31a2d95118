// The system clock: the one source of the current date and time, and its setting.
#include "platform/SystemClock.h"

QDateTime SystemClock::currentDateTime() const
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now().time_since_epoch());
    return QDateTime::fromMSecsSinceEpoch(ms.count());
}

time_t SystemClock::currentSeconds() const
{
    return std::chrono::system_clock::to_time_t(now());
}
