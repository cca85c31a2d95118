// The battery-backed real-time clock, which keeps the date and time (UTC) while the power is off.
#pragma once

#include <ctime>

class RtcDev {
public:
    virtual ~RtcDev() = default;

    // Sets the clock to the seconds, minute, hour, day, month and year of `time`; the other fields
    // are not used. 0, or the error number: EINVAL for fields the kernel refuses (31 April, a year
    // before 1970, a minute of 60).
    virtual int setTime(const tm& time) = 0;
};
