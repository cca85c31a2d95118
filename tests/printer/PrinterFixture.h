// Shared helpers of the printer driver tests: drivers that keep their writes, byte texts.
#pragma once

#include "HexBytesPrinter.h"

#include "machine/fonts/OxelBitmaps.h"
#include "printer/ExternalPrinter.h"
#include "printer/OxelInternalPrinter.h"

#include <QByteArray>
#include <QList>

#include <initializer_list>


inline QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray result;
    for (const int value : values)
        result.append(char(value));
    return result;
}

// The internal printer's logo as it must reach the printer: the raster header for 39 rows, then
// each row of 56 bytes: 17 zero bytes, the logo's 20 bytes, the trade-mark sign's 2, 17 zeros.
inline QByteArray logoBytes()
{
    QByteArray logo = bytes({0x1B, 0x2A, 0x62, 0x27, 0x00});
    for (int row = 0; row < 39; ++row) {
        logo += QByteArray(17, '\0');
        logo += QByteArray(reinterpret_cast<const char*>(OxelBitmaps::OxelLogo.data) + row * 20, 20);
        logo += QByteArray(reinterpret_cast<const char*>(OxelBitmaps::OxelLogoTM.data) + row * 2, 2);
        logo += QByteArray(17, '\0');
    }
    return logo;
}

// A driver whose raw writes are kept instead of reaching a printer: each entry is one write
// (for the internal printer, one print-data packet).
template <typename Driver>
class Recording : public Driver {
public:
    using Driver::print;
    void print(unsigned int n, const unsigned char* data) override
    {
        writes.append(QByteArray(reinterpret_cast<const char*>(data), qsizetype(n)));
    }
    QByteArray all() const { return writes.join(); }

    QList<QByteArray> writes;
};
