// The minute menu: the working copy's minute.
#pragma once

#include "menus/DateTimeAdjustMenu.h"

class MinuteMenu : public DateTimeAdjustMenu {
public:
    MinuteMenu(MenuBase* parent, tm& dateTime, OxelLcd* lcd);

    MenuBase* enterkey() override;
    const char* format(unsigned int value) override;

    char text[5] = {};
};
