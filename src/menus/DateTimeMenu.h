// The date and time menu: a working copy of the date and time, adjusted field by field, then set
// on both clocks.
#pragma once

#include "menus/MenuBase.h"

#include <ctime>

// Takes a copy of the current date and time (UTC, seconds zeroed) when it opens and shows it below
// its rows; the adjust menus opened from its rows change the copy. UPDATE saves the clock format
// and sets the real-time clock and the system clock from the copy; Escape changes nothing.
class DateTimeMenu : public MenuBase {
public:
    static const MenuItem items[];
    static const MenuStruct datetimemenu;

    DateTimeMenu(MenuBase* parent, OxelLcd* lcd);
    ~DateTimeMenu() override;

    void display() override;
    MenuBase* enterkey() override;
    // The copy's date and time lines below the rows.
    void showDateTime();
    // Saves the clock format, then sets both clocks from the copy.
    void updateClock();
    // 0, or the error number of the clock that refused the copy.
    int setRtc();
    int setSystemTime();

    // The working copy. While the menu is open tm_isdst holds the twelve-hour flag (1 for the
    // 12-hour clock), not a daylight-saving flag.
    tm dateTime{};
};
