// Writes the generated glyph and picture data as C++ source.
#pragma once

#include "CellImage.h"
#include "Repertoire.h"

#include <QList>
#include <QMap>
#include <QString>

// A glyph with its pixels, ready to be written.
struct DrawnGlyph {
    GlyphSpec design;
    CellImage cell;
};

// A fixed picture with its record name.
struct DrawnPicture {
    QByteArray name;
    CellImage cell;
};

// Each function writes one file into `dir` (the program's src/machine/fonts) and throws on error.
void writeSharedBits(const QString& dir, const QList<DrawnGlyph>& shared);
void writeFontGlyphs(const QString& dir, const FontSpec& font, const QList<DrawnGlyph>& glyphs,
                     const DrawnGlyph& undefined);
void writePictures(const QString& dir, const QList<DrawnPicture>& pictures);
