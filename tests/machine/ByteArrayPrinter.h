// Shows byte arrays as text in test failure messages.
#pragma once

#include <QByteArray>

#include <ostream>

inline void PrintTo(const QByteArray& bytes, std::ostream* os)
{
    *os << '"' << bytes.toStdString() << '"';
}
