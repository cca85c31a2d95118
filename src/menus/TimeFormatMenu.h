// The time format menu: the 24-hour or the 12-hour clock (the working copy's twelve-hour flag).
#pragma once

#include "menus/DateTimeAdjustMenu.h"

class TimeFormatMenu : public DateTimeAdjustMenu {
public:
    TimeFormatMenu(MenuBase* parent, tm& dateTime, OxelLcd* lcd);

    MenuBase* enterkey() override;
    const char* format(unsigned int value) override;
};
