// A short list of choices on the LCD, each picked by typing its key on the external keyboard.
#include "OxelTextChoice.h"

#include "machine/LanguageHandler.h"
#include "machine/lcd/OxelLcd.h"

#include <QLineEdit>

#include <cstring>

namespace {
// The window spans the screen: the longest description, "pour identifiant opérateur" (135 pixels
// in the medium font), fills the columns right of the widest label, "ESC".
constexpr int WINDOW_LEFT = 0;
constexpr int WINDOW_RIGHT = 160;
constexpr int ROW_PIXELS = 12;
constexpr int FIRST_ROW = 2;
constexpr int LABEL_COLUMN = 2;
constexpr int DESCRIPTION_COLUMN = 25;
}  // namespace

OxelTextChoice::OxelTextChoice(QLineEdit* edit, OxelLcd* lcd) : lcd(lcd), edit(edit)
{
    edit->setText(QString());
}

OxelTextChoice::~OxelTextChoice()
{
    qDeleteAll(choices);
    lcd->close_lcdwin();
    lcd->update();
}

void OxelTextChoice::add(int value, int id)
{
    // The three parts follow one another, each ended by a NUL.
    const char* key = lcd->lang->translate(id);
    const char* label = key + std::strlen(key) + 1;
    const char* description = label + std::strlen(label) + 1;
    choices.append(new tuple{value, key, label, description});
}

void OxelTextChoice::show(int top)
{
    const int n = int(choices.size());
    lcd->open_lcdwin(top, WINDOW_LEFT, top + ROW_PIXELS * n + 6, WINDOW_RIGHT);
    lcd->clear_lcdwin();
    for (int i = 0; i < n; ++i) {
        const int row = FIRST_ROW + ROW_PIXELS * i;
        lcd->write_text_lcdwin(row, LABEL_COLUMN, choices[i]->label, OxelLcd::mediumfont, OxelLcd::SOURCE);
        lcd->write_text_lcdwin(row, DESCRIPTION_COLUMN, choices[i]->description, OxelLcd::mediumfont,
                               OxelLcd::SOURCE);
    }
    lcd->update();
}

int OxelTextChoice::update()
{
    const QString text = edit->text().toUpper();
    if (text.isEmpty())
        return -1;
    const QByteArray key = text.toUtf8();
    const int value = find(key.constData());
    edit->setText(QString());
    return value;
}

int OxelTextChoice::find(const char* key) const
{
    for (const tuple* choice : choices)
        if (std::strcmp(choice->key, key) == 0)
            return choice->value;
    return -1;
}
