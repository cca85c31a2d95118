// The day menu: the working copy's day of the month, up to the length of its month.
#include "menus/DayMenu.h"

#include "Log.h"

#include <cstdio>

DayMenu::DayMenu(MenuBase* parent, tm& dateTime, OxelLcd* lcd)
    : DateTimeAdjustMenu(parent, "DayMenu", dateTime, 1, monthLength(dateTime), lcd)
{
    setvalue(unsigned(dateTime.tm_mday));
}

int DayMenu::monthLength(const tm& dateTime)
{
    switch (dateTime.tm_mon) {
    case 1:
        return dateTime.tm_year % 4 == 0 ? 29 : 28;
    case 3:
    case 5:
    case 8:
    case 10:
        return 30;
    default:
        return 31;
    }
}

MenuBase* DayMenu::enterkey()
{
    DPRINTF(LogLevel::DEBUG, ": %s\n", name);
    dateTime.tm_mday = int(getvalue());
    DPRINTF(LogLevel::DEBUG, ": %s day = %d\n", name, int(getvalue()));
    return nullptr;
}

const char* DayMenu::format(unsigned int value)
{
    std::snprintf(text, sizeof text, "%02u", value);
    return text;
}
