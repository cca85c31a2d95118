// The time format menu: the 24-hour or the 12-hour clock (the working copy's twelve-hour flag).
#include "menus/TimeFormatMenu.h"

#include "Log.h"

TimeFormatMenu::TimeFormatMenu(MenuBase* parent, tm& dateTime, OxelLcd* lcd)
    : DateTimeAdjustMenu(parent, "TimeFormatMenu", dateTime, 0, 1, lcd)
{
    setvalue(unsigned(dateTime.tm_isdst));
}

MenuBase* TimeFormatMenu::enterkey()
{
    DPRINTF(LogLevel::DEBUG, ": %s\n", name);
    dateTime.tm_isdst = int(getvalue());
    DPRINTF(LogLevel::DEBUG, ": %s value = %d\n", name, dateTime.tm_isdst);
    return nullptr;
}

const char* TimeFormatMenu::format(unsigned int value)
{
    return value == 0 ? "00:00 - 23:59" : "12:00AM - 11:59PM";
}
