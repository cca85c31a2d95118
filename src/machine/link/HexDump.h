// The byte dump of the board links' log lines.
#pragma once

#include <QByteArray>

namespace HexDump {

// Appends one byte to a dump text as a blank and two lowercase hexadecimal digits.
void appendByte(QByteArray* text, const void* byte);

}  // namespace HexDump
