// The value-adjust menus of the date and time menu: one bounded value changed with Up and Down.
#pragma once

#include "menus/MenuBase.h"

#include <ctime>

// Opens a full-screen window over the date and time menu's screen (not cleared) and shows the
// value in a black box between its rows and its date line. Up and Down wrap within
// minValue..maxValue; Enter stores the value into its field of the working copy (each subclass),
// Escape leaves the copy as it was.
class DateTimeAdjustMenu : public MenuBase {
public:
    static constexpr int VALUE_TOP = 109;
    static constexpr int VALUE_MARGIN = 3;

    DateTimeAdjustMenu(MenuBase* parent, const char* name, tm& dateTime, int minValue, int maxValue, OxelLcd* lcd);
    ~DateTimeAdjustMenu() override;

    void display() override;
    MenuBase* escapekey() override;
    MenuBase* upkey() override;
    MenuBase* downkey() override;
    MenuBase* enterkey() override = 0;
    // The text of a value; valid until the next call.
    virtual const char* format(unsigned int value) = 0;

    // `value` clamped into minValue..maxValue, compared as unsigned.
    void setvalue(unsigned int value);
    unsigned int getvalue() const { return value; }

    int minValue;
    int maxValue;
    unsigned int value = 0;
    // The working copy of the date and time menu that opened this one.
    tm& dateTime;
};
