#pragma once

#include <ctime>

// Broken-down time from calendar fields as a person writes them (month 1–12, full year).
inline tm calendarTime(int year, int month, int day, int hour, int minute, int second = 0)
{
    tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}
