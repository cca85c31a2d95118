// C++ source for the glyph tables and pictures: byte arrays, glyph objects and lookup tables.
#include "CodeWriter.h"

#include <QFile>
#include <QSaveFile>
#include <QTextStream>

#include <stdexcept>

namespace {

// Two comment lines at the top of every written file.
const char* const generatedNote =
    "Written by tools/fontgen (oxelfontgen) from the DejaVu fonts (licence: DEJAVU-LICENSE beside this file);\n"
    "// do not edit: glyphs drawn by hand are in tools/fontgen/HandDrawn.cpp.";

// The rows of a stored bitmap, one row per line; with the two size bytes first for a glyph.
QString byteRows(const CellImage& cell, bool withHeader)
{
    QString text;
    QTextStream out(&text);
    if (withHeader)
        out << "    " << cell.width() << ", " << cell.height() << ",\n";
    const QByteArray bytes = cell.rowBytes();
    const int perRow = (cell.width() + 7) / 8;
    for (int row = 0; row < cell.height(); ++row) {
        out << "   ";
        for (int i = 0; i < perRow; ++i)
            out << QStringLiteral(" 0x%1,").arg(uchar(bytes[row * perRow + i]), 2, 16, QLatin1Char('0'));
        out << "\n";
    }
    return text;
}

// A C string literal of the key's UTF-8 bytes.
QString keyLiteral(const QString& key)
{
    QString text = QStringLiteral("\"");
    for (char byte : key.toUtf8()) {
        const auto b = uchar(byte);
        if (b == '"' || b == '\\')
            text += QStringLiteral("\\") + QLatin1Char(char(b));
        else if (b >= 0x20 && b < 0x7F)
            text += QLatin1Char(char(b));
        else
            text += QStringLiteral("\\x%1").arg(b, 2, 16, QLatin1Char('0'));
    }
    return text + QLatin1Char('"');
}

void save(const QString& path, const QString& text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit())
        throw std::runtime_error("cannot write " + path.toStdString());
}

}  // namespace

void writeSharedBits(const QString& dir, const QList<DrawnGlyph>& shared)
{
    QString text;
    QTextStream out(&text);
    out << "// Glyph pictures shared by several LCD fonts: the key symbols and the run-button symbol.\n"
        << "// " << generatedNote << "\n#pragma once\n\n"
        << "// Stored glyph bitmaps: width, height, then the rows.\nnamespace SharedGlyphBits {\n";
    for (const DrawnGlyph& g : shared)
        out << "inline constexpr unsigned char bits" << g.design.name << "[] = {\n"
            << byteRows(g.cell, true) << "};\n";
    out << "}  // namespace SharedGlyphBits\n";
    save(dir + QStringLiteral("/SharedGlyphBits.h"), text);
}

void writeFontGlyphs(const QString& dir, const FontSpec& font, const QList<DrawnGlyph>& glyphs,
                     const DrawnGlyph& undefined)
{
    const QString cls = QString::fromLatin1(font.className);
    QString text;
    QTextStream out(&text);
    out << "// Glyph pictures and lookup table of " << cls << ".\n// " << generatedNote << "\n"
        << "#include \"machine/fonts/" << cls << ".h\"\n"
        << "#include \"machine/fonts/SharedGlyphBits.h\"\n\nnamespace {\n\n"
        << "// Stored glyph bitmaps: width, height, then the rows.\n";
    for (const DrawnGlyph& g : glyphs) {
        if (!g.design.shared)
            out << "constexpr unsigned char bits" << g.design.name << "[] = {\n" << byteRows(g.cell, true) << "};\n";
    }
    out << "constexpr unsigned char bits" << undefined.design.name << "[] = {\n"
        << byteRows(undefined.cell, true) << "};\n\n";
    for (const DrawnGlyph& g : glyphs) {
        const QString bits = (g.design.shared ? QStringLiteral("SharedGlyphBits::bits") : QStringLiteral("bits")) +
                             QString::fromLatin1(g.design.name);
        out << "constexpr glyph " << g.design.name << "(" << keyLiteral(g.design.character) << ", " << bits
            << ", " << bits << "[0], " << bits << "[1]);\n";
    }
    out << "\n}  // namespace\n\n"
        << "const glyph " << cls << "::UNDEFINED(\"-\", bitsUndefined, bitsUndefined[0], bitsUndefined[1]);\n\n"
        << "const glyph* const " << cls << "::thechars[" << cls << "::NUM_CHARS] = {\n";
    for (const DrawnGlyph& g : glyphs)
        out << "    &" << g.design.name << ",\n";
    out << "};\n";
    save(dir + QStringLiteral("/") + cls + QStringLiteral("Glyphs.cpp"), text);
}

void writePictures(const QString& dir, const QList<DrawnPicture>& pictures)
{
    QString text;
    QTextStream out(&text);
    out << "// Pixels of the fixed pictures.\n// " << generatedNote << "\n"
        << "#include \"machine/fonts/OxelBitmaps.h\"\n\nnamespace {\n\n";
    for (const DrawnPicture& p : pictures)
        out << "constexpr unsigned char bits" << p.name << "[] = {\n" << byteRows(p.cell, false) << "};\n";
    out << "\n}  // namespace\n\n";
    for (const DrawnPicture& p : pictures)
        out << "const bitmap OxelBitmaps::" << p.name << " = {bits" << p.name << ", " << p.cell.width()
            << ", " << p.cell.height() << ", " << (p.cell.width() + 7) / 8 << "};\n";
    save(dir + QStringLiteral("/OxelBitmapsData.cpp"), text);
}
