// The value-adjust menus of the date and time menu: one bounded value changed with Up and Down.
#include "menus/DateTimeAdjustMenu.h"

#include "Log.h"
#include "machine/lcd/OxelLcd.h"

// The window opened here is closed in the destructor. value is 0 until a subclass calls
// setvalue(), and dateTime is a reference, so the menu must not outlive the working copy.
DateTimeAdjustMenu::DateTimeAdjustMenu(MenuBase* parent, const char* name, tm& dateTime, int minValue, int maxValue,
                                       OxelLcd* lcd)
    : MenuBase(parent, name, nullptr, lcd), minValue(minValue), maxValue(maxValue), dateTime(dateTime)
{
    lcd->open_lcdwin();
}

DateTimeAdjustMenu::~DateTimeAdjustMenu()
{
    lcd->close_lcdwin();
}

void DateTimeAdjustMenu::display()
{
    lcd->write_inverted_text_lcdwin(VALUE_TOP, format(value), OxelLcd::mediumfont, OxelLcd::mediumfont.getHeight(),
                                    VALUE_MARGIN);
    lcd->update();
}

MenuBase* DateTimeAdjustMenu::escapekey()
{
    DPRINTF(LogLevel::DEBUG, ": %s\n", name);
    return nullptr;
}

MenuBase* DateTimeAdjustMenu::upkey()
{
    DPRINTF(LogLevel::DEBUG, ": %s\n", name);
    // Wraps, compared as unsigned: with a range of 1..30, Up at 30 gives 1, and a value still
    // below the minimum just steps up by one.
    value = value < unsigned(maxValue) ? value + 1 : unsigned(minValue);
    return this;
}

MenuBase* DateTimeAdjustMenu::downkey()
{
    DPRINTF(LogLevel::DEBUG, ": %s\n", name);
    value = value > unsigned(minValue) ? value - 1 : unsigned(maxValue);
    return this;
}

// Clamps into the range: for example, with DayMenu's 1..28, a stored day of 31 becomes 28.
void DateTimeAdjustMenu::setvalue(unsigned int value)
{
    if (value < unsigned(minValue))
        value = unsigned(minValue);
    else if (value > unsigned(maxValue))
        value = unsigned(maxValue);
    this->value = value;
}
