// Printer data is mostly not text: failures in the printer tests show byte arrays in hexadecimal.
#pragma once

#include <QByteArray>

#include <ostream>

inline void PrintTo(const QByteArray& bytes, std::ostream* os)
{
    *os << '"' << bytes.toHex(' ').toStdString() << '"';
}
