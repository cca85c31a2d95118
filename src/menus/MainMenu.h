// The main menu: the root of the menu tree, listing the settings and service functions.
#pragma once

#include "menus/MenuBase.h"

class SampleData;

// Enter opens the child menu of the selected row; Escape, or Enter on EXIT, leaves the menu
// system (exitMenuSystem). Draws on the LCD's current window; the host keeps it for the life of
// the program, so its selection persists from one visit to the next.
class MainMenu : public MenuBase {
public:
    static const MenuItem items[];
    static const MenuStruct mainmenu;

    MainMenu(MenuBase* parent, OxelLcd* lcd, SampleData* sampleData);

    bool exitMenuSystem() override;
    MenuBase* enterkey() override;

    // The sample record the host was given for the menu tree.
    SampleData* sampleData;
};
