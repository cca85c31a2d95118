// The hour menu: the working copy's hour, shown in the clock format the copy held when it opened.
#include "menus/HourMenu.h"

#include "Log.h"

#include <cstdio>

HourMenu::HourMenu(MenuBase* parent, tm& dateTime, bool twelveHour, OxelLcd* lcd)
    : DateTimeAdjustMenu(parent, "HourMenu", dateTime, 0, 23, lcd), twelveHour(twelveHour)
{
    setvalue(unsigned(dateTime.tm_hour));
}

MenuBase* HourMenu::enterkey()
{
    DPRINTF(LogLevel::DEBUG, ": %s\n", name);
    dateTime.tm_hour = int(getvalue());
    DPRINTF(LogLevel::DEBUG, ": %s hour = %d\n", name, int(getvalue()));
    return nullptr;
}

const char* HourMenu::format(unsigned int value)
{
    if (twelveHour)
        std::snprintf(text, sizeof text, "%u %s", (value + 11) % 12 + 1, value > 11 ? "PM" : "AM");
    else
        std::snprintf(text, sizeof text, "%02u", value);
    return text;
}
