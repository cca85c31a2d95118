// The LCD echo of the text typed on the external keyboard.
#include "OxelTextEntry.h"

#include "machine/lcd/OxelLcd.h"

#include <QLineEdit>

// The trailing blank keeps the form stored in `shown` and gives a cursor at the end of the text a
// cell to draw on.
OxelTextEntry::OxelTextEntry(QLineEdit* edit, OxelLcd* lcd) : lcd(lcd), edit(edit)
{
    lcd->display_TEXT_INPUT_win();
    lcd->update();
}

OxelTextEntry::~OxelTextEntry()
{
    lcd->close_lcdwin();
    lcd->update();
}

int OxelTextEntry::update()
{
    const QString text = edit->text() + QLatin1Char(' ');
    const int pos = edit->cursorPosition();
    // Since `cursor` starts at -1, the first poll always redraws, even for an empty text.
    if (text == shown && pos == cursor)
        return 0;
    shown = text;
    cursor = pos;
    lcd->update_TEXT_INPUT(shown.toUtf8().constData(), cursor);
    lcd->update();
    return 0;
}

QString OxelTextEntry::getText() const
{
    // Drops the trailing blank added in update(), so the initial " " gives an empty text.
    return shown.left(shown.size() - 1);
}
