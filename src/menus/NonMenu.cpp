// A menu that shows nothing: stands for a state with no menu on the screen.
#include "menus/NonMenu.h"

#include "menus/MainMenu.h"

NonMenu::NonMenu(MenuBase* parent, OxelLcd* lcd, SampleData* sampleData_)
    : MenuBase(parent, "NonMenu", nullptr, lcd), sampleData(sampleData_)
{
}

MenuBase* NonMenu::escapekey()
{
    return new MainMenu(this, lcd, sampleData);
}
