// The language menu: chooses the language of the LCD and the printouts.
#include "menus/LanguageMenu.h"

#include "Log.h"
#include "machine/Buffer64.h"
#include "machine/LanguageHandler.h"
#include "machine/OxelPreferences.h"
#include "machine/lcd/OxelLcd.h"

#include <iterator>

namespace {

// Must equal the code of the EXIT row in items and the table's maxCode, both 6, so Enter on EXIT
// reaches the save branch.
constexpr int EXIT_CODE = 6;

// By row code 1..5: the language index chosen and the debug line.
struct Choice {
    int language;
    const char* action;
};
// Looked up by row code minus one, so the entries follow the row order of items (German first),
// not the order of the language indices.
constexpr Choice CHOICES[] = {
    {OxelPreferences::GERMAN, "menu action: german\n"},   {OxelPreferences::ENGLISH, "menu action: english\n"},
    {OxelPreferences::SPANISH, "menu action: spanish\n"}, {OxelPreferences::FRENCH, "menu action: french\n"},
    {OxelPreferences::ITALIAN, "menu action: italian\n"},
};

}  // namespace

const MenuItem LanguageMenu::items[] = {
    {1, "German ", 202, 0}, {2, "English", 201, 0}, {3, "Spanish", 203, 0},
    {4, "French ", 204, 0}, {5, "Italian", 205, 0}, {6, "EXIT   ", 133, 0},
};
const MenuStruct LanguageMenu::languagemenu = {149, 6, 6, LanguageMenu::items};
// Index i holds the same text id as that language's row in items; for example index 1 gives 202,
// the text of the German row.
const int LanguageMenu::languageTable[] = {201, 202, 203, 204, 205};

LanguageMenu::LanguageMenu(MenuBase* parent, OxelLcd* lcd)
    : MenuBase(parent, "LanguageMenu", &languagemenu, lcd), language(lcd->prefs->currentLanguage)
{
    lcd->open_lcdwin();
    lcd->clear_lcdwin();
    displayLanguage(language);
}

LanguageMenu::~LanguageMenu()
{
    lcd->close_lcdwin();
}

void LanguageMenu::display()
{
    DPRINTF(LogLevel::DEBUG, ": begin\n");
    drawMenu(0);
    displayLanguage(language);
    lcd->update();
    DPRINTF(LogLevel::DEBUG, ": end\n");
}

MenuBase* LanguageMenu::enterkey()
{
    DPRINTF(LogLevel::DEBUG, "\n");
    // Rows 1 to 5 change only the pending value; returning this keeps the menu, and the next
    // display redraws the box with the new name.
    if (selection >= 1 && selection <= int(std::size(CHOICES))) {
        const Choice& choice = CHOICES[selection - 1];
        DPRINTF(LogLevel::DEBUG, "%s", choice.action);
        language = choice.language;
        return this;
    }
    if (selection == EXIT_CODE) {
        DPRINTF(LogLevel::DEBUG, "menu action: EXIT\n");
        // The only place the choice is saved; Escape goes through the base escapekey, which
        // returns null without calling setLanguage.
        lcd->prefs->setLanguage(language);
        return nullptr;
    }
    return this;
}

void LanguageMenu::displayLanguage(int language)
{
    Buffer64 text;
    // An index outside the table skips the lookup, yet the box below is still drawn.
    if (language >= 0 && language < int(std::size(languageTable)))
        lcd->lang->translate(languageTable[language], text);
    lcd->write_inverted_text_lcdwin(112, text.text, OxelLcd::mediumfont, OxelLcd::mediumfont.getAscent(), 3);
}
