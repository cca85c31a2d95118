// The month menu: the working copy's month, shown by its name in the current language.
#include "menus/MonthMenu.h"

#include "Log.h"
#include "machine/LanguageHandler.h"
#include "machine/lcd/OxelLcd.h"

namespace {

// Text ids of the month names are 530 (January) to 541 (December).
constexpr int MONTH_NAME_BEFORE_JANUARY = 529;

}  // namespace

MonthMenu::MonthMenu(MenuBase* parent, tm& dateTime, OxelLcd* lcd)
    : DateTimeAdjustMenu(parent, "MonthMenu", dateTime, 1, 12, lcd)
{
    setvalue(unsigned(dateTime.tm_mon + 1));
}

MenuBase* MonthMenu::enterkey()
{
    DPRINTF(LogLevel::DEBUG, ": %s\n", name);
    dateTime.tm_mon = int(getvalue()) - 1;
    DPRINTF(LogLevel::DEBUG, ": %s month = %d\n", name, int(getvalue()));
    return nullptr;
}

const char* MonthMenu::format(unsigned int value)
{
    text = Buffer64();
    lcd->lang->translate(MONTH_NAME_BEFORE_JANUARY + int(value), text);
    return text.text;
}
