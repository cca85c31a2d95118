// The year menu: the working copy's year, 2010 to 2036.
#pragma once

#include "menus/DateTimeAdjustMenu.h"

class YearMenu : public DateTimeAdjustMenu {
public:
    YearMenu(MenuBase* parent, tm& dateTime, OxelLcd* lcd);

    MenuBase* enterkey() override;
    const char* format(unsigned int value) override;

    // The rendered value: at most 4 digits.
    char text[5] = {};
};
