// A short list of choices on the LCD, each picked by typing its key on the external keyboard.
#pragma once

#include <QList>

class OxelLcd;
class QLineEdit;

// Lists choices taken from translated texts ("key\0label\0description") in an LCD window and
// reports the value of the choice whose key was typed into the line edit.
class OxelTextChoice {
public:
    // One choice; its texts point into the language table.
    struct tuple {
        int value;
        const char* key;
        const char* label;
        const char* description;
    };

    // Empties the line edit, so only a key typed from now on counts.
    OxelTextChoice(QLineEdit* edit, OxelLcd* lcd);
    // Closes the window and sends the screen beneath.
    virtual ~OxelTextChoice();
    OxelTextChoice(const OxelTextChoice&) = delete;
    OxelTextChoice& operator=(const OxelTextChoice&) = delete;

    void add(int value, int id);
    // Opens the window at row `top` (the screen's full width), lists the choices and sends the screen.
    void show(int top);
    // The value of the choice typed since the last poll, or -1; a typed text is used up either way.
    int update();
    // The value of the first choice whose key is `key`, byte for byte; -1 when none.
    int find(const char* key) const;

private:
    OxelLcd* lcd;
    QLineEdit* edit;
    QList<tuple*> choices;
};
