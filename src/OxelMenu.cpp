// The menu host: holds the current menu of the LCD menu tree and hands it the keys.
#include "OxelMenu.h"

#include "Log.h"
#include "menus/MainMenu.h"

OxelMenu::OxelMenu()
{
    DPRINTF(LogLevel::ALL, "\n");
}

void OxelMenu::initialize(OxelLcd* lcd, SampleData* sampleData)
{
    // The main menu has a null parent, which is where returnToMainMenu and menuExit stop.
    current = new MainMenu(nullptr, lcd, sampleData);
    current->init(lcd);
}

void OxelMenu::enable(bool)
{
    DPRINTF(LogLevel::DEBUG, "OxelMenu::enable: NOT IMPLEMENTED\n");
    // The flag is ignored; entering only redraws.
    current->display();
}

void OxelMenu::keyPressed(unsigned int key)
{
    DPRINTF(LogLevel::DEBUG, "OxelMenu::keyPressed: key = 0x%08x(%s)\n", key, current->name);
    MenuBase* next = current->keyPress(key);
    if (!next) {
        menuExit();
    } else if (next != current) {
        DPRINTF(LogLevel::DEBUG, "OxelMenu::keyPressed: new menu: %s to %s\n", current->name, next->name);
        current = next;
    }
    // This runs on every path, so after leaving the menu system the main menu, still current, is
    // drawn once more.
    current->display();
}

void OxelMenu::menuExit()
{
    if (current->exitMenuSystem()) {
        DPRINTF(LogLevel::DEBUG, "Leaving Menu System\n");
        emit releaseControl(MENU_EXIT);
        return;
    }
    MenuBase* parent = current->parent;
    // A menu that neither ends the menu system nor has a parent stays current.
    if (!parent) {
        DPRINTF(LogLevel::DEBUG, "OxelMenu::keyPressed: ERROR: previous menu is NULL\n");
        return;
    }
    DPRINTF(LogLevel::DEBUG, "OxelMenu::keyPressed: revert menu: %s to %s\n", current->name, parent->name);
    delete current;
    current = parent;
}

void OxelMenu::menuSlice_2Hz()
{
    if (current->timeSlice_2Hz())
        menuExit();
}

void OxelMenu::returnToMainMenu()
{
    // Each child is deleted before its parent becomes current; the loop stops at the main menu,
    // which has no parent, and does nothing when current is null.
    while (current && current->parent) {
        MenuBase* parent = current->parent;
        delete current;
        current = parent;
    }
}
