// The shipping preparation: releases the rotor actuator and confirms it in a window.
#pragma once

#include "menus/MenuBase.h"

// The release is issued once, when the menu opens, and not waited for (the actuator resends and
// raises its own fault). Enter and Escape go back to the main menu; Up and Down do nothing.
class ShippingPrepMenu : public MenuBase {
public:
    ShippingPrepMenu(MenuBase* parent, OxelLcd* lcd);
    ~ShippingPrepMenu() override;

    MenuBase* enterkey() override;
    MenuBase* upkey() override;
    MenuBase* downkey() override;
};
