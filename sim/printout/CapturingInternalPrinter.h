// The internal printer driver with its print data kept in memory instead of sent to the board.
#pragma once

#include "printer/OxelInternalPrinter.h"

#include <QByteArray>

// Every print-data packet's bytes are appended to `bytes`, in order; the reset packet, which
// carries no print data, is left out. Needs no link: status queries are not made through it.
class CapturingInternalPrinter : public OxelInternalPrinter {
public:
    using OxelInternalPrinter::print;
    void print(unsigned int n, const unsigned char* data) override
    {
        bytes.append(reinterpret_cast<const char*>(data), qsizetype(n));
    }
    void hardReset() override {}

    QByteArray bytes;
};
