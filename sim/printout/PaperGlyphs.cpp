// Printer characters drawn with the thin monospaced LCD font, scaled.
#include "printout/PaperGlyphs.h"

#include "machine/fonts/ThinMonoFont.h"

#include <QByteArray>

#include <algorithm>

namespace {

// A function-local static, so the font is built once, on its first use.
const ThinMonoFont& font()
{
    static const ThinMonoFont instance;
    return instance;
}

// Clips the square to the picture and writes straight into each scan line, one byte per pixel.
// This relies on the Grayscale8 format that blankPaper() makes.
void fill(QImage& paper, int x, int y, int size)
{
    const int x0 = std::max(x, 0), x1 = std::min(x + size, paper.width());
    const int y0 = std::max(y, 0), y1 = std::min(y + size, paper.height());
    for (int row = y0; row < y1; ++row) {
        uchar* line = paper.scanLine(row);
        for (int column = x0; column < x1; ++column)
            line[column] = PaperGlyphs::INK;
    }
}

}  // namespace

namespace PaperGlyphs {

QImage blankPaper(int width, int height)
{
    QImage paper(width, height, QImage::Format_Grayscale8);
    paper.fill(PAPER);
    return paper;
}

void draw(QImage& paper, QChar c, int x, int y, int scale, bool turned)
{
    // The font looks glyphs up by their UTF-8 bytes.
    const QByteArray utf8 = QString(c).toUtf8();
    const glyph* g = font().getGlyph(utf8.constData(), int(utf8.size()));
    const int width = g->width, height = g->height;
    // A turned glyph is the upright one, pen strokes included, rotated in its box.
    const int pen = std::max(scale, PEN);
    // When turned at scale 1, the shift is 1 - 2 = -1, so the extra dot of each stroke falls left
    // and up, mirroring the upright glyph.
    const int penShift = turned ? scale - pen : 0;
    for (int row = 0; row < height; ++row) {
        const unsigned char* bits = g->bits + row * g->bytesPerRow();
        for (int column = 0; column < width; ++column) {
            // Each glyph row is read with its most significant bit first. For example, column 5 is
            // bit 0x04 of the row's first byte.
            if ((bits[column / 8] & (0x80 >> (column % 8))) == 0)
                continue;
            // Rotating by 180 degrees is done by mirroring both the row and the column inside the
            // glyph box.
            const int drawRow = turned ? height - 1 - row : row;
            const int drawColumn = turned ? width - 1 - column : column;
            fill(paper, x + drawColumn * scale + penShift, y + drawRow * scale + penShift, pen);
        }
    }
}

// Counts only pixels that hold exactly the INK value.
int inkIn(const QImage& paper, int x, int y, int width, int height)
{
    int count = 0;
    const int x0 = std::max(x, 0), x1 = std::min(x + width, paper.width());
    const int y0 = std::max(y, 0), y1 = std::min(y + height, paper.height());
    for (int row = y0; row < y1; ++row) {
        const uchar* line = paper.constScanLine(row);
        for (int column = x0; column < x1; ++column)
            count += line[column] == INK ? 1 : 0;
    }
    return count;
}

}  // namespace PaperGlyphs
