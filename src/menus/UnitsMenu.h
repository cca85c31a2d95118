// The units menu: chooses standard or SI units for the blood count.
#pragma once

#include "menus/MenuBase.h"

// Enter on a units row changes only the pending units, shown below the rows; Enter on EXIT saves
// them through the preferences; Escape discards them.
class UnitsMenu : public MenuBase {
public:
    static const MenuItem items[];
    static const MenuStruct unitsmenu;
    // Units to the text id that names them.
    static const int unitsTable[];

    UnitsMenu(MenuBase* parent, OxelLcd* lcd);
    ~UnitsMenu() override;

    void display() override;
    MenuBase* enterkey() override;
    // The units' name in a black box below the rows; an empty box for a value other than 0 or 1.
    void displayUnits(int units);

    // The pending units: 0 standard, 1 SI.
    int units;
};
