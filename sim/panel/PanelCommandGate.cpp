// Which console commands the front panel passes on.
#include "panel/PanelCommandGate.h"

#include "scene/SceneClasses.h"

#include <QList>

namespace PanelCommandGate {

QString refusal(const QByteArray& line, const SceneClasses& classes)
{
    // Any byte below 0x20, such as newline or tab, or DEL refuses the whole line, so one message
    // cannot carry a second command.
    for (char c : line) {
        if (uchar(c) < 0x20 || c == 0x7F)
            return QStringLiteral("one command a message, without control characters");
    }
    // simplified() collapses runs of spaces, so "  tube   X " splits into "tube" and "X"; split
    // always returns at least one element, so words[0] exists.
    const QList<QByteArray> words = line.simplified().split(' ');
    if (words[0] == "quit")
        return QStringLiteral("quit: the simulator stops from its standard input only");
    if (words[0] == "lcd" && words.size() > 1 && words[1] == "png")
        return QStringLiteral("lcd png: writes a host file; the page shows the LCD itself");
    // A two-word tube command passes only for "none" or a known class name.
    if (words[0] == "tube" && words.size() == 2 && words[1] != "none" && !classes.tube(QString::fromUtf8(words[1])))
        return QStringLiteral("tube: no class named %1 (the page puts a raw file in by upload)").arg(QString::fromUtf8(words[1]));
    return {};
}

}  // namespace PanelCommandGate
