// The contrast menu: Up and Down make the LCD darker or lighter at once.
#pragma once

#include "menus/MenuBase.h"

// Shows the contrast dialog; each Up or Down sends one contrast step to the LCD board, which keeps
// it. Nothing is saved and nothing is undone when the menu closes.
class LcdContrastMenu : public MenuBase {
public:
    LcdContrastMenu(MenuBase* parent, OxelLcd* lcd);
    ~LcdContrastMenu() override;

    MenuBase* upkey() override;
    MenuBase* downkey() override;
    MenuBase* enterkey() override;
};
