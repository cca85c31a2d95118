// The printed forms of composed lines on the two printers, written from their drivers' layouts.
#pragma once

#include "printer/ComposerRig.h"

#include "machine/fonts/OxelBitmaps.h"

#include <QByteArray>

#include <algorithm>

// The two printers' line forms, as their drivers put a composed line on paper.
struct Form {
    QByteArray lineEnd;
    // The count unit "x10 /L" (or the wide "Wx10 /L") with the printer's superscript 9.
    QByteArray units;
    QByteArray wideUnits;
    QByteArray start;  // setup of a printout
    QByteArray mark;   // product mark
    QByteArray end;    // end of a printout

    QByteArray left(const QByteArray& text) const { return " " + text + lineEnd; }
    QByteArray centred(const QByteArray& text) const
    {
        return " " + QByteArray(std::max(0, int(35 - text.size()) / 2), ' ') + text + lineEnd;
    }
    QByteArray feeds(int n) const { return lineEnd.repeated(n); }
};

inline QByteArray internalSuperscript(int spaces)
{
    return rawBytes({0x1B, 0x65, 0x02, 0x1B, 0x64, 0x01, 0x1B, 0x7B, 0x01, 0x1B, 0x21, 0x80}) + QByteArray(spaces, ' ')
           + "6" + rawBytes({0x1B, 0x21, 0x01, 0x1B, 0x7B, 0x80});
}

inline QByteArray logoRaster()
{
    QByteArray out = rawBytes({0x1B, 0x2A, 0x62, 0x27, 0x00});
    for (int row = 0; row < 39; ++row)
        out += QByteArray(17, '\0') + QByteArray(reinterpret_cast<const char*>(OxelBitmaps::OxelLogo.data) + row * 20, 20)
               + QByteArray(reinterpret_cast<const char*>(OxelBitmaps::OxelLogoTM.data) + row * 2, 2)
               + QByteArray(17, '\0');
    return out;
}

// The internal printer: the unit line has no line end, the 9 is printed upside down after it.
inline Form internalForm()
{
    Form f;
    f.lineEnd = "\n";
    f.units = "x10 /L" + internalSuperscript(10);
    f.wideUnits = "x10 /L" + internalSuperscript(13);
    f.start = rawBytes({0x1B, 0x21, 0x01, 0x1B, 0x7B, 0x00});
    f.mark = logoRaster();
    f.end = QByteArray(12, '\n');
    return f;
}

// The external printer: the 9 in the small secondary font, 50 decipoints up.
inline Form externalForm()
{
    Form f;
    f.lineEnd = "\r\n";
    f.units = "x10\033\x0E\033&a-50V9\033&a+50V\033\x0F/L\r\n";
    f.wideUnits = f.units;
    f.start = QByteArray("\033E\033*r1U\033&u300D\033&l0m26a6D\033&l66p2E\033&a10L\033(8U\033)8U\033(s4099T\033(s0S"
                         "\033(s3B\033(s0P\033)s4099T\033)s0S\033)s3B\033)s0P\033(s10H\033(s18V\033)s14H\033)s6V\033\x0F");
    f.mark = " " + QByteArray(13, ' ') + "ZUB OXEL\r\n";
    f.end = "\x0C";
    return f;
}

inline const QByteArray DASHES(35, '-');
