// The system clock: the one source of the current date and time, and its setting.
#pragma once

#include <QDateTime>

#include <chrono>
#include <ctime>

// Every reading of the date and time in the program goes through this clock, so a date set in the
// menus is seen by the log, the configuration and the records alike.
class SystemClock {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    virtual ~SystemClock() = default;

    virtual TimePoint now() const = 0;
    // Sets the clock to `seconds` since the epoch and 0 microseconds; 0 or the error number.
    virtual int set(time_t seconds) = 0;

    // now() as local date and time, and in whole seconds since the epoch.
    QDateTime currentDateTime() const;
    time_t currentSeconds() const;
};
