// The language menu: chooses the language of the LCD and the printouts.
#pragma once

#include "menus/MenuBase.h"

// Enter on a language row changes only the pending language, shown below the rows; Enter on EXIT
// saves it through the preferences; Escape discards it.
class LanguageMenu : public MenuBase {
public:
    static const MenuItem items[];
    static const MenuStruct languagemenu;
    // Language index to the text id that names the language.
    static const int languageTable[];

    LanguageMenu(MenuBase* parent, OxelLcd* lcd);
    ~LanguageMenu() override;

    void display() override;
    MenuBase* enterkey() override;
    // The language's name in a black box below the rows; an empty box for an unknown index.
    void displayLanguage(int language);

    // The pending language index (0 English, 1 German, 2 Spanish, 3 French, 4 Italian).
    int language;
};
