// The printer settings menu: whether the internal and the external printer are used.
#include "menus/PrinterSettingsMenu.h"

#include "Log.h"
#include "machine/LanguageHandler.h"
#include "machine/OxelPreferences.h"
#include "machine/lcd/OxelLcd.h"

namespace {

constexpr int TEXT_INTERNAL = 166;
constexpr int TEXT_EXTERNAL = 167;
constexpr int TEXT_ENABLED = 169;
constexpr int TEXT_DISABLED = 170;
// The labels end at column 86; the boxes start 3 pixels left of the values' column 92.
constexpr int LABEL_RIGHT = 86;
constexpr int VALUE_LEFT = 92;
// The two value lines are 20 pixels apart, below the eight rows.
constexpr int INTERNAL_TOP = 115;
constexpr int EXTERNAL_TOP = 135;
constexpr int MARGIN = 3;

}  // namespace

// Headings have code 0 and indent -20, so they are drawn from column 4 and never selected; the -1
// row draws the dotted separator above EXIT.
const MenuItem PrinterSettingsMenu::items[] = {
    {0, "Internal Printer", 142, -20}, {1, "Enable ", 144, 0}, {2, "Disable", 145, 0},
    {0, "External Printer", 143, -20}, {3, "Enable ", 144, 0}, {4, "Disable", 145, 0},
    {-1, "", 0, 0},                    {5, "EXIT   ", 133, 0},
};
// Eight rows but maxCode 5, so the selection runs over the five numbered rows only, skipping both
// headings and the separator.
const MenuStruct PrinterSettingsMenu::printermenu = {141, 8, 5, PrinterSettingsMenu::items};

// The pending settings start as the saved ones, so Escape at once changes nothing.
PrinterSettingsMenu::PrinterSettingsMenu(MenuBase* parent, OxelLcd* lcd)
    : MenuBase(parent, "PrinterSettingsMenu", &printermenu, lcd),
      internalEnable(lcd->prefs->intPrinterEnable),
      externalEnable(lcd->prefs->extPrinterEnable)
{
    lcd->open_lcdwin();
    lcd->clear_lcdwin();
    displaySettings(internalEnable, externalEnable);
}

PrinterSettingsMenu::~PrinterSettingsMenu()
{
    lcd->close_lcdwin();
}

void PrinterSettingsMenu::display()
{
    DPRINTF(LogLevel::DEBUG, ": begin\n");
    drawMenu(0);
    // Redrawn on each display so that the boxes follow the pending values after each Enter.
    displaySettings(internalEnable, externalEnable);
    lcd->update();
    DPRINTF(LogLevel::DEBUG, ": end\n");
}

MenuBase* PrinterSettingsMenu::enterkey()
{
    DPRINTF(LogLevel::DEBUG, "\n");
    // Cases 1 to 4 set only the pending value and return this, so the menu stays and the next
    // display shows the new box.
    switch (selection) {
    case 1:
        DPRINTF(LogLevel::DEBUG, "menu action: internal enable\n");
        internalEnable = true;
        return this;
    case 2:
        DPRINTF(LogLevel::DEBUG, "menu action: internal disable\n");
        internalEnable = false;
        return this;
    case 3:
        DPRINTF(LogLevel::DEBUG, "menu action: external enable\n");
        externalEnable = true;
        return this;
    case 4:
        DPRINTF(LogLevel::DEBUG, "menu action: external disable\n");
        externalEnable = false;
        return this;
    // EXIT saves both settings, whether or not they were changed.
    case 5:
        DPRINTF(LogLevel::DEBUG, "menu action: EXIT\n");
        lcd->prefs->setIntPrinterEnable(internalEnable);
        lcd->prefs->setExtPrinterEnable(externalEnable);
        return nullptr;
    default:
        return this;
    }
}

void PrinterSettingsMenu::displaySettings(bool internalEnable, bool externalEnable)
{
    const int height = OxelLcd::mediumfont.getHeight();
    const LanguageHandler* lang = lcd->lang;
    // Each value is drawn in a box whose text begins at column 92, padded by MARGIN.
    lcd->write_inverted_text_lcdwin(INTERNAL_TOP, VALUE_LEFT, lang->translate(internalEnable ? TEXT_ENABLED : TEXT_DISABLED),
                                    OxelLcd::mediumfont, height, MARGIN);
    lcd->write_inverted_text_lcdwin(EXTERNAL_TOP, VALUE_LEFT, lang->translate(externalEnable ? TEXT_ENABLED : TEXT_DISABLED),
                                    OxelLcd::mediumfont, height, MARGIN);
    // The labels are placed MARGIN lower than the box tops, the same padding the boxes add around
    // their text.
    lcd->write_intl_lcdwin(INTERNAL_TOP + MARGIN, -LABEL_RIGHT, TEXT_INTERNAL, OxelLcd::mediumfont);
    lcd->write_intl_lcdwin(EXTERNAL_TOP + MARGIN, -LABEL_RIGHT, TEXT_EXTERNAL, OxelLcd::mediumfont);
}
