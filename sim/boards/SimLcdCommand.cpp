// The simulator's commands that show the simulated LCD.
#include "boards/SimLcdCommand.h"

#include "ConsoleHelp.h"
#include "boards/SimLcd.h"

#include <QString>

namespace {

// Ignores the rest of the line and `err`. Prints the text rendering of one snapshot of the screen
// and flushes, so the picture appears at once even when `out` is buffered.
void printScreen(SimLcd& lcd, const QByteArray&, FILE* out, FILE*)
{
    std::fputs(SimLcdPicture::text(lcd.screen()).toLatin1().constData(), out);
    std::fflush(out);
}

void writePng(SimLcd& lcd, const QByteArray& rest, FILE* out, FILE* err)
{
    // `rest` still starts with the blank after the command name. Trimming drops it and any
    // trailing blanks but keeps blanks inside the name: "lcd png  my file.png " gives "my
    // file.png".
    const QString path = QString::fromLocal8Bit(rest.trimmed());
    QString error;
    if (path.isEmpty())
        std::fprintf(err, "lcd png: a file name is needed\n");
    else if (SimLcdPicture::writePng(lcd.screen(), path, &error))
        std::fprintf(out, "lcd png: wrote %s\n", path.toLocal8Bit().constData());
    else
        std::fprintf(err, "lcd png: cannot write %s: %s\n", path.toLocal8Bit().constData(),
                     error.toLocal8Bit().constData());
    std::fflush(out);
}

struct LcdCommand {
    const char* name;
    // Whether the name may be followed by a blank and more.
    bool takesRest;
    CommandHelp help;
    void (*run)(SimLcd& lcd, const QByteArray& rest, FILE* out, FILE* err);
};

const LcdCommand COMMANDS[] = {
    {"lcd", false, {"lcd", "prints the LCD screen as text"}, printScreen},
    {"lcd png", true, {"lcd png FILE", "writes the LCD screen as a PNG to FILE, a host path"}, writePng},
};

}  // namespace

bool runLcdCommand(SimLcd& lcd, const QByteArray& command, FILE* out, FILE* err)
{
    for (const LcdCommand& entry : COMMANDS) {
        const QByteArray name(entry.name);
        // A command without a rest must match exactly, so "lcd png x" is not taken by "lcd". It
        // matches "lcd png " instead, and a bare "lcd png" matches exactly with an empty rest,
        // which gets the missing-name error.
        if (command == name || (entry.takesRest && command.startsWith(name + ' '))) {
            entry.run(lcd, command.mid(name.size()), out, err);
            return true;
        }
    }
    return false;
}

void appendLcdHelp(QByteArray& out)
{
    // The help is built from the same table runLcdCommand searches, so every listed command is one
    // it accepts.
    appendTableHelp(out, COMMANDS);
}
