// The menu framework: static menu tables and the base of every menu of the LCD menu tree.
#pragma once

#include "machine/fonts/Bitmap.h"
#include "machine/fonts/MediumProFont.h"

#include <QObject>

#include <cstdint>

class OxelLcd;

// One row of a menu table.
struct MenuItem {
    // 1..n a selectable row with that number, 0 a heading (no number, never selected), -1 a
    // separator line.
    int32_t code;
    // The row's fixed English name; not drawn.
    const char* englishName;
    // The translation id of the text drawn (0 for a separator).
    int32_t textId;
    // Pixels added to the text column 24; -20 draws a heading from column 4.
    int32_t indent;
};

// One menu table.
struct MenuStruct {
    int32_t titleId;
    int32_t rowCount;
    // The selection runs over the codes 1..maxCode.
    int32_t maxCode;
    const MenuItem* rows;
};

// A menu: a title and numbered rows with a selection arrow, moved by Up and Down. Each key handler
// returns the menu that is to be current next: the menu itself to stay, a child created with
// `new` (parent this menu, same LCD), or null to go back to `parent`. The host deletes menus it
// leaves and calls display() of the current menu after every key.
class MenuBase : public QObject {
    Q_OBJECT
public:
    // Qt key codes of the four menu keys.
    static constexpr unsigned ESCAPE_KEY = 0x01000000;
    static constexpr unsigned ENTER_KEY = 0x01000004;
    static constexpr unsigned UP_KEY = 0x01000013;
    static constexpr unsigned DOWN_KEY = 0x01000015;

    static constexpr int TITLE_LEFT = 4;
    static constexpr int ROWS_TOP = 16;
    static constexpr int TEXT_LEFT = 24;
    static constexpr int SEPARATOR_HEIGHT = 4;

    // Opens no LCD window: menus that draw on a window of their own open it in their
    // constructor and close it in their destructor.
    MenuBase(MenuBase* parent, const char* name, const MenuStruct* menu, OxelLcd* lcd);
    ~MenuBase() override = default;

    virtual void init(OxelLcd* lcd);
    // drawMenu(0), then the LCD update.
    virtual void display();
    // Nonzero makes the host leave the menu.
    virtual int timeSlice_2Hz();
    // Escape, Enter, Up and Down go to their handlers; any other key leaves the menu as it is.
    virtual MenuBase* keyPress(unsigned int key);
    // True when leaving this menu leaves the menu system.
    virtual bool exitMenuSystem();
    virtual MenuBase* escapekey();
    // Selection up or down over 1..maxCode, wrapping; nothing without a table.
    virtual MenuBase* upkey();
    virtual MenuBase* downkey();
    virtual MenuBase* enterkey();

    // Title and rows on the LCD's current window from pixel row `top`; nothing without a table.
    void drawMenu(int top);
    // One row with its top at pixel row `row`; returns the height used.
    int drawMenuItem(int row, const MenuItem& item);
    int drawMenuSeparator(int row);

    const char* name;
    const MenuStruct* menu;
    MenuBase* parent;
    int selection = 1;
    MediumProFont font;
    OxelLcd* lcd;

    // The dotted separator line: 25 pixels wide, 4 rows, a dot on every even column of row 2.
    static const bitmap separatorBitmap;
};
