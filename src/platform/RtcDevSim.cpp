// The real-time clock of a PC run: keeps what it was set to and refuses what the kernel refuses.
#include "platform/RtcDevSim.h"

#include <cerrno>

namespace {

bool leapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int monthDays(int month, int year)
{
    static constexpr int DAYS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return DAYS[month] + (month == 1 && leapYear(year) ? 1 : 0);
}

// The kernel's check of an RTC setting.
bool valid(const tm& t)
{
    if (t.tm_year < 70 || t.tm_mon < 0 || t.tm_mon > 11 || t.tm_mday < 1)
        return false;
    if (t.tm_mday > monthDays(t.tm_mon, t.tm_year + 1900))
        return false;
    return t.tm_hour >= 0 && t.tm_hour < 24 && t.tm_min >= 0 && t.tm_min < 60 && t.tm_sec >= 0 && t.tm_sec < 60;
}

}  // namespace

int RtcDevSim::setTime(const tm& time)
{
    if (!valid(time))
        return EINVAL;
    tm kept{};
    kept.tm_sec = time.tm_sec;
    kept.tm_min = time.tm_min;
    kept.tm_hour = time.tm_hour;
    kept.tm_mday = time.tm_mday;
    kept.tm_mon = time.tm_mon;
    kept.tm_year = time.tm_year;
    std::lock_guard locker(m_lock);
    m_time = kept;
    return 0;
}

std::optional<tm> RtcDevSim::time() const
{
    std::lock_guard locker(m_lock);
    return m_time;
}
