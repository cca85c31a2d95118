// The minute menu: the working copy's minute.
#include "menus/MinuteMenu.h"

#include "Log.h"

#include <cstdio>

// The range 0 to 59 bounds the value, and it starts from the working copy's minute.
MinuteMenu::MinuteMenu(MenuBase* parent, tm& dateTime, OxelLcd* lcd)
    : DateTimeAdjustMenu(parent, "MinuteMenu", dateTime, 0, 59, lcd)
{
    setvalue(unsigned(dateTime.tm_min));
}

MenuBase* MinuteMenu::enterkey()
{
    DPRINTF(LogLevel::DEBUG, ": %s\n", name);
    // Only Enter writes the value back into the shared tm; Escape leaves the working copy
    // unchanged.
    dateTime.tm_min = int(getvalue());
    DPRINTF(LogLevel::DEBUG, ": %s: minute = %d\n", name, int(getvalue()));
    return nullptr;
}

const char* MinuteMenu::format(unsigned int value)
{
    // Always two digits, e.g. 7 becomes "07".
    std::snprintf(text, sizeof text, "%02u", value);
    return text;
}
