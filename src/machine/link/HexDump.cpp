// The byte dump of the board links' log lines.
#include "machine/link/HexDump.h"

void HexDump::appendByte(QByteArray* text, const void* byte)
{
    static const char hexDigits[] = "0123456789abcdef";
    const unsigned char value = *static_cast<const unsigned char*>(byte);
    text->append(' ');
    text->append(hexDigits[value >> 4]);
    text->append(hexDigits[value & 0x0f]);
}
