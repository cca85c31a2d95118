// The contrast menu: Up and Down make the LCD darker or lighter at once.
#include "menus/LcdContrastMenu.h"

#include "Log.h"
#include "machine/lcd/OxelLcd.h"

// With no table, drawMenu draws nothing and the base display only updates the LCD over the
// contrast dialog.
LcdContrastMenu::LcdContrastMenu(MenuBase* parent, OxelLcd* lcd) : MenuBase(parent, "LcdContrastMenu", nullptr, lcd)
{
    DPRINTF(LogLevel::DEBUG, ": begin\n");
    lcd->display_ADJUST_CONTRAST_win();
    DPRINTF(LogLevel::DEBUG, ": end\n");
}

LcdContrastMenu::~LcdContrastMenu()
{
    lcd->close_lcdwin();
}

MenuBase* LcdContrastMenu::upkey()
{
    DPRINTF(LogLevel::DEBUG, ": %s\n", name);
    lcd->incContrast();
    return this;
}

MenuBase* LcdContrastMenu::downkey()
{
    DPRINTF(LogLevel::DEBUG, ": %s\n", name);
    lcd->decContrast();
    return this;
}

// Enter only leaves; the contrast steps already sent stay on the board.
MenuBase* LcdContrastMenu::enterkey()
{
    DPRINTF(LogLevel::DEBUG, ": %s\n", name);
    return nullptr;
}
