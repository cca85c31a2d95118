// The year menu: the working copy's year, 2010 to 2036.
#include "menus/YearMenu.h"

#include "Log.h"

#include <cstdio>

namespace {

constexpr int FIRST_YEAR = 2010;
constexpr int LAST_YEAR = 2036;
// tm_year counts from 1900: the year 2024 is stored as 124.
constexpr int TM_YEAR_BASE = 1900;

}  // namespace

YearMenu::YearMenu(MenuBase* parent, tm& dateTime, OxelLcd* lcd)
    : DateTimeAdjustMenu(parent, "YearMenu", dateTime, FIRST_YEAR, LAST_YEAR, lcd)
{
    setvalue(unsigned(dateTime.tm_year + TM_YEAR_BASE));
}

MenuBase* YearMenu::enterkey()
{
    DPRINTF(LogLevel::DEBUG, ": %s\n", name);
    // Back from the displayed year to tm's offset: 2030 becomes 130.
    dateTime.tm_year = int(getvalue()) - TM_YEAR_BASE;
    DPRINTF(LogLevel::DEBUG, ": %s year = %d\n", name, int(getvalue()));
    return nullptr;
}

const char* YearMenu::format(unsigned int value)
{
    // text has room for four digits and the terminator, which covers 2010 to 2036. snprintf cuts
    // off anything longer.
    std::snprintf(text, sizeof text, "%u", value);
    return text;
}
