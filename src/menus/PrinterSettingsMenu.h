// The printer settings menu: whether the internal and the external printer are used.
#pragma once

#include "menus/MenuBase.h"

// Enter on an Enable or Disable row changes only the pending setting of that printer, shown below
// the rows; Enter on EXIT saves both; Escape discards them.
class PrinterSettingsMenu : public MenuBase {
public:
    static const MenuItem items[];
    static const MenuStruct printermenu;

    PrinterSettingsMenu(MenuBase* parent, OxelLcd* lcd);
    ~PrinterSettingsMenu() override;

    void display() override;
    MenuBase* enterkey() override;
    // "Internal" and "External" with "Enabled" or "Disabled" in black boxes below the rows.
    void displaySettings(bool internalEnable, bool externalEnable);

    bool internalEnable;
    bool externalEnable;
};
