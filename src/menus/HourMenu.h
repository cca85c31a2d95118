// The hour menu: the working copy's hour, shown in the clock format the copy held when it opened.
#pragma once

#include "menus/DateTimeAdjustMenu.h"

class HourMenu : public DateTimeAdjustMenu {
public:
    HourMenu(MenuBase* parent, tm& dateTime, bool twelveHour, OxelLcd* lcd);

    MenuBase* enterkey() override;
    const char* format(unsigned int value) override;

    // Hours shown as "12 AM" to "11 PM" rather than "00" to "23".
    bool twelveHour;
    // The rendered hour: at most "12 PM".
    char text[6] = {};
};
