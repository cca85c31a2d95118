// The simulator's commands that show the simulated LCD.
#include "boards/SimLcdCommand.h"

#include "boards/SimLcd.h"

#include <QString>

bool runLcdCommand(SimLcd& lcd, const QByteArray& command, FILE* out, FILE* err)
{
    if (command == "lcd") {
        std::fputs(SimLcdPicture::text(lcd.screen()).toLatin1().constData(), out);
        std::fflush(out);
        return true;
    }
    if (command != "lcd png" && !command.startsWith("lcd png "))
        return false;
    const QString path = QString::fromLocal8Bit(command.mid(7).trimmed());
    QString error;
    if (path.isEmpty())
        std::fprintf(err, "lcd png: a file name is needed\n");
    else if (SimLcdPicture::writePng(lcd.screen(), path, &error))
        std::fprintf(out, "lcd png: wrote %s\n", path.toLocal8Bit().constData());
    else
        std::fprintf(err, "lcd png: cannot write %s: %s\n", path.toLocal8Bit().constData(),
                     error.toLocal8Bit().constData());
    std::fflush(out);
    return true;
}
