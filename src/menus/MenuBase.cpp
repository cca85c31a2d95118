// The menu framework: static menu tables and the base of every menu of the LCD menu tree.
#include "menus/MenuBase.h"

#include "Log.h"
#include "machine/Buffer64.h"
#include "machine/LanguageHandler.h"
#include "machine/lcd/OxelLcd.h"

#include <cstdio>

namespace {

// UTF-8 of the medium font's selection arrow (U+017D) and of its blank cell (U+017E).
constexpr const char* MENU_SELECT = "\xC5\xBD";
constexpr const char* MENU_UNSELECT = "\xC5\xBE";

const unsigned char separatorBits[] = {
    0x00, 0x00, 0x00, 0x00,  //
    0x00, 0x00, 0x00, 0x00,  //
    0xAA, 0xAA, 0xAA, 0x80,  //
    0x00, 0x00, 0x00, 0x00,
};

}  // namespace

const bitmap MenuBase::separatorBitmap = {separatorBits, 25, 4, 4};

MenuBase::MenuBase(MenuBase* parent, const char* name, const MenuStruct* menu, OxelLcd* lcd)
    : name(name), menu(menu), parent(parent), lcd(lcd)
{
}

// Only rebinds the LCD; the table, selection and parent stay as they are.
void MenuBase::init(OxelLcd* lcd)
{
    this->lcd = lcd;
}

void MenuBase::display()
{
    drawMenu(0);
    lcd->update();
}

// Zero keeps the menu; subclasses return nonzero to be left on a timer.
int MenuBase::timeSlice_2Hz()
{
    return 0;
}

// Whatever the handler returns goes straight back to the host as the next current menu.
MenuBase* MenuBase::keyPress(unsigned int key)
{
    DPRINTF(LogLevel::DEBUG, ": key = 0x%08x(%s)\n", key, name);
    switch (key) {
    case ESCAPE_KEY:
        return escapekey();
    case ENTER_KEY:
        return enterkey();
    case UP_KEY:
        return upkey();
    case DOWN_KEY:
        return downkey();
    default:
        DPRINTF(LogLevel::DEBUG, ": UNRECOGNIZED KEY code = %d\n", int(key));
        return this;
    }
}

bool MenuBase::exitMenuSystem()
{
    return false;
}

// Null means back to the parent with no other action, which is how menus that keep pending values
// discard them on Escape.
MenuBase* MenuBase::escapekey()
{
    return nullptr;
}

MenuBase* MenuBase::upkey()
{
    // Wraps at the top, e.g. with maxCode 8: selection 1 becomes 0, so it is set to 8.
    if (menu && --selection <= 0)
        selection = menu->maxCode;
    return this;
}

MenuBase* MenuBase::downkey()
{
    // Wraps at the bottom: with maxCode 8, selection 8 becomes 9, so it is set to 1.
    if (menu && ++selection > menu->maxCode)
        selection = 1;
    return this;
}

MenuBase* MenuBase::enterkey()
{
    return this;
}

void MenuBase::drawMenu(int top)
{
    if (!menu)
        return;
    const int h = font.getHeight();
    Buffer64 title;
    lcd->lang->translate(menu->titleId, title);
    DPRINTF(LogLevel::DEBUG, ": menu = %s\n", name);
    DPRINTF(LogLevel::DEBUG, ": code/title = %d/%s\n", menu->titleId, title.text);
    // The band is cleared as if every row were a text row, so longer texts drawn before vanish.
    lcd->fill_lcdwin(0, 0, top + ROWS_TOP + h * menu->rowCount, LcdImage::WIDTH, 0);
    lcd->write_text_lcdwin(top + 1, TITLE_LEFT, title.text, font, OxelLcd::SOURCE);
    int y = top + ROWS_TOP;
    for (int i = 0; i < menu->rowCount; ++i) {
        const MenuItem& item = menu->rows[i];
        // Separators advance only SEPARATOR_HEIGHT (4) pixels and every other row one font height,
        // so the rows below a separator sit higher than the cleared band allows for.
        y += item.code == -1 ? drawMenuSeparator(y) : drawMenuItem(y, item);
    }
    DPRINTF(LogLevel::DEBUG, ": menu = %s end\n", name);
}

int MenuBase::drawMenuItem(int row, const MenuItem& item)
{
    Buffer64 text;
    lcd->lang->translate(item.textId, text);
    // Headings (code 0) get no number or arrow; a numbered row gets the arrow when it is the
    // selection and the blank cell otherwise, e.g. "→3-" for selected row 3.
    if (item.code != 0) {
        char prefix[16];
        std::snprintf(prefix, sizeof prefix, "%s%d-", item.code == selection ? MENU_SELECT : MENU_UNSELECT,
                      int(item.code));
        lcd->write_text_lcdwin(row, 0, prefix, font, OxelLcd::SOURCE);
    }
    // Column 24 plus the indent; a heading's -20 puts it at column 4, under the title.
    lcd->write_text_lcdwin(row, TEXT_LEFT + item.indent, text.text, font, OxelLcd::SOURCE);
    return font.getHeight();
}

int MenuBase::drawMenuSeparator(int row)
{
    lcd->write_bitmap_lcdwin(row, TEXT_LEFT, separatorBitmap, OxelLcd::SOURCE);
    return SEPARATOR_HEIGHT;
}
