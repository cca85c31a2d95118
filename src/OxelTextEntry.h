// The LCD echo of the text typed on the external keyboard.
#pragma once

#include <QString>

class OxelLcd;
class QLineEdit;

// Shows a line edit's text with its cursor in the LCD's text-input window, redrawing only when
// either has changed, and hands back the text as last drawn.
class OxelTextEntry {
public:
    // Opens the text-input window and sends it; the line edit's text is left as it is.
    OxelTextEntry(QLineEdit* edit, OxelLcd* lcd);
    // Closes the window and sends the screen beneath.
    virtual ~OxelTextEntry();
    OxelTextEntry(const OxelTextEntry&) = delete;
    OxelTextEntry& operator=(const OxelTextEntry&) = delete;

    // Redraws when the text or the cursor changed; always 0.
    int update();
    // The line edit's text as of the last redraw; empty before any.
    QString getText() const;

private:
    OxelLcd* lcd;
    QLineEdit* edit;
    // The text last drawn with a blank after it, the cell under a cursor at the end.
    QString shown = QStringLiteral(" ");
    int cursor = -1;
};
