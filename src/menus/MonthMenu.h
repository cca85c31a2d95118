// The month menu: the working copy's month, shown by its name in the current language.
#pragma once

#include "menus/DateTimeAdjustMenu.h"
#include "machine/Buffer64.h"

class MonthMenu : public DateTimeAdjustMenu {
public:
    MonthMenu(MenuBase* parent, tm& dateTime, OxelLcd* lcd);

    MenuBase* enterkey() override;
    const char* format(unsigned int value) override;

    // The translated month name.
    Buffer64 text;
};
