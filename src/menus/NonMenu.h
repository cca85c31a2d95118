// A menu that shows nothing: stands for a state with no menu on the screen.
#pragma once

#include "menus/MenuBase.h"

class SampleData;

// Has no table; Escape opens the main menu above it, the other keys keep it, and its display
// only updates the LCD.
class NonMenu : public MenuBase {
public:
    NonMenu(MenuBase* parent, OxelLcd* lcd, SampleData* sampleData);

    MenuBase* escapekey() override;

    SampleData* sampleData;
};
