// The shipping preparation: releases the rotor actuator and confirms it in a window.
#include "menus/ShippingPrepMenu.h"

#include "Log.h"
#include "Oxel.h"
#include "machine/FaultHandler.h"
#include "machine/OxelActuator.h"
#include "machine/lcd/OxelLcd.h"

namespace {
// The fault reported when the singleton or its actuator is absent; the shipping window has already
// been drawn by then, so it opens whether or not a release was sent.
constexpr int UNDEFINED_POINTER = 801;
}

ShippingPrepMenu::ShippingPrepMenu(MenuBase* parent, OxelLcd* lcd) : MenuBase(parent, "ShippingPrepMenu", nullptr, lcd)
{
    DPRINTF(LogLevel::DEBUG, ": begin\n");
    lcd->display_SHIPPING_PREP_win();
    Oxel* oxel = Oxel::Instance();
    if (oxel && oxel->actuator)
        oxel->actuator->release();
    else
        reportFault(e_fault(UNDEFINED_POINTER), LOC_FULL);
    DPRINTF(LogLevel::DEBUG, ": end\n");
}

ShippingPrepMenu::~ShippingPrepMenu()
{
    lcd->close_lcdwin();
}

MenuBase* ShippingPrepMenu::enterkey()
{
    DPRINTF(LogLevel::DEBUG, ": %s\n", name);
    // Null leaves this menu and returns to the one that opened it; Up and Down return this menu
    // and change nothing.
    return nullptr;
}

MenuBase* ShippingPrepMenu::upkey()
{
    DPRINTF(LogLevel::DEBUG, ": %s\n", name);
    return this;
}

MenuBase* ShippingPrepMenu::downkey()
{
    DPRINTF(LogLevel::DEBUG, ": %s\n", name);
    return this;
}
