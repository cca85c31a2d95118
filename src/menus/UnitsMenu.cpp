// The units menu: chooses standard or SI units for the blood count.
#include "menus/UnitsMenu.h"

#include "Log.h"
#include "machine/Buffer64.h"
#include "machine/LanguageHandler.h"
#include "machine/OxelPreferences.h"
#include "machine/lcd/OxelLcd.h"

#include <iterator>

// The third fields of the first two rows match unitsTable, so the pending units are named with the
// same text as their row.
const MenuItem UnitsMenu::items[] = {
    {1, "STD units ", 151, 0},
    {2, "SI units", 152, 0},
    {3, "EXIT   ", 133, 0},
};
const MenuStruct UnitsMenu::unitsmenu = {150, 3, 3, UnitsMenu::items};
// Indexed by the units value: 0 is standard, 1 is SI.
const int UnitsMenu::unitsTable[] = {151, 152};

UnitsMenu::UnitsMenu(MenuBase* parent, OxelLcd* lcd)
    : MenuBase(parent, "UnitsMenu", &unitsmenu, lcd), units(lcd->prefs->hemaUnits == 1 ? 1 : 0)
{
    lcd->open_lcdwin();
    lcd->clear_lcdwin();
    // Drawn here once, and again on each display().
    displayUnits(units);
}

UnitsMenu::~UnitsMenu()
{
    lcd->close_lcdwin();
}

void UnitsMenu::display()
{
    DPRINTF(LogLevel::DEBUG, ": begin\n");
    drawMenu(0);
    displayUnits(units);
    lcd->update();
    DPRINTF(LogLevel::DEBUG, ": end\n");
}

MenuBase* UnitsMenu::enterkey()
{
    DPRINTF(LogLevel::DEBUG, "\n");
    switch (selection) {
    case 1:
        DPRINTF(LogLevel::DEBUG, "menu action: std units\n");
        // Only the pending value changes; nothing is saved until EXIT.
        units = 0;
        return this;
    case 2:
        DPRINTF(LogLevel::DEBUG, "menu action: si units\n");
        units = 1;
        return this;
    case 3:
        DPRINTF(LogLevel::DEBUG, "menu action: EXIT\n");
        // The only place the choice is stored; Escape leaves without it.
        lcd->prefs->setHemaUnits(units);
        return nullptr;
    default:
        return this;
    }
}

void UnitsMenu::displayUnits(int units)
{
    Buffer64 text;
    // Outside 0 and 1 nothing is translated, and the box is drawn with the buffer as it was built.
    if (units >= 0 && units < int(std::size(unitsTable)))
        lcd->lang->translate(unitsTable[units], text);
    lcd->write_inverted_text_lcdwin(112, text.text, OxelLcd::mediumfont, OxelLcd::mediumfont.getAscent(), 3);
}
