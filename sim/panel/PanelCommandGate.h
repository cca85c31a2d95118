// Which console commands the front panel passes on.
#pragma once

#include <QByteArray>
#include <QString>

class SceneClasses;

namespace PanelCommandGate {

// Why the page may not send `line`, or an empty string when it may. A page takes no host path:
// "lcd png FILE" and "tube FILE.raw" would let any request write or read files anywhere, so a
// raw file comes in by upload only; "quit" belongs to standard input; a message holds one line.
QString refusal(const QByteArray& line, const SceneClasses& classes);

}  // namespace PanelCommandGate
