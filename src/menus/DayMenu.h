// The day menu: the working copy's day of the month, up to the length of its month.
#pragma once

#include "menus/DateTimeAdjustMenu.h"

class DayMenu : public DateTimeAdjustMenu {
public:
    DayMenu(MenuBase* parent, tm& dateTime, OxelLcd* lcd);

    MenuBase* enterkey() override;
    const char* format(unsigned int value) override;

    // The days of the copy's month: February has 29 in every year divisible by 4.
    static int monthLength(const tm& dateTime);

    char text[5] = {};
};
