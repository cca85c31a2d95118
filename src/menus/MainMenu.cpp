// The main menu: the root of the menu tree, listing the settings and service functions.
#include "menus/MainMenu.h"

#include "Log.h"
#include "menus/DateTimeMenu.h"
#include "menus/LanguageMenu.h"
#include "menus/LcdContrastMenu.h"
#include "menus/PrinterSettingsMenu.h"
#include "menus/ShippingPrepMenu.h"
#include "menus/SupportMenu.h"
#include "menus/UnitsMenu.h"

const MenuItem MainMenu::items[] = {
    {1, "LCD Contrast    ", 126, 0}, {2, "Date and Time   ", 127, 0}, {3, "Printer Settings", 128, 0},
    {4, "Support         ", 129, 0}, {5, "Set Language    ", 130, 0}, {6, "Units           ", 131, 0},
    {7, "Shipping Prep.  ", 132, 0}, {8, "EXIT            ", 133, 0},
};
// Eight rows and maxCode 8, so Up and Down wrap over every row, EXIT included.
const MenuStruct MainMenu::mainmenu = {125, 8, 8, MainMenu::items};

MainMenu::MainMenu(MenuBase* parent, OxelLcd* lcd, SampleData* sampleData_)
    : MenuBase(parent, "MainMenu", &mainmenu, lcd), sampleData(sampleData_)
{
    DPRINTF(LogLevel::ALL, ": begin\n");
    DPRINTF(LogLevel::ALL, ": end\n");
}

// Leaving this root menu, by Escape or by EXIT, leaves the menu system itself instead of returning
// to a parent menu.
bool MainMenu::exitMenuSystem()
{
    return true;
}

MenuBase* MainMenu::enterkey()
{
    DPRINTF(LogLevel::ALL, ": %s\n", name);
    // Each child is created with new and parented to this menu, so its null return brings the host
    // back here; the host deletes the child when it leaves it. sampleData is not passed down to
    // any child.
    switch (selection) {
    case 1:
        DPRINTF(LogLevel::ALL, ": lcd contrast\n");
        return new LcdContrastMenu(this, lcd);
    case 2:
        DPRINTF(LogLevel::ALL, ": menu action: date and time\n");
        return new DateTimeMenu(this, lcd);
    case 3:
        DPRINTF(LogLevel::ALL, ": menu action: printer settings\n");
        return new PrinterSettingsMenu(this, lcd);
    case 4:
        DPRINTF(LogLevel::ALL, ": menu action: support\n");
        return new SupportMenu(this, lcd);
    case 5:
        DPRINTF(LogLevel::ALL, ": menu action: set language\n");
        // The language menu opens a window of its own in its constructor and closes it in its
        // destructor, so this menu's drawing is covered until it returns.
        return new LanguageMenu(this, lcd);
    case 6:
        DPRINTF(LogLevel::ALL, ": menu action: units\n");
        return new UnitsMenu(this, lcd);
    case 7:
        DPRINTF(LogLevel::ALL, ": menu action: shipping prep\n");
        return new ShippingPrepMenu(this, lcd);
    // Null from the root, combined with exitMenuSystem returning true, ends the menu system.
    case 8:
        DPRINTF(LogLevel::ALL, ": menu action: EXIT\n");
        return nullptr;
    default:
        return this;
    }
}
