// Draws printer characters onto paper with the program's thin monospaced bitmap font.
#pragma once

#include <QChar>
#include <QImage>

// One ink colour on a white 8-bit grey picture. The glyphs are 5 x 11 font pixels, `scale` dots
// apart, each drawn as a square of PEN dots (of `scale` dots when larger): strokes are at least
// two dots wide at every size, so small print is as dark as normal print. A character the font lacks is drawn as the font's undefined
// block.
namespace PaperGlyphs {

constexpr int GLYPH_WIDTH = 5;
constexpr int GLYPH_HEIGHT = 11;
constexpr int PEN = 2;
constexpr uchar INK = 0;
constexpr uchar PAPER = 255;

// A blank sheet.
QImage blankPaper(int width, int height);
// Draws `c` with its top-left corner at (x, y); turned draws it rotated by 180 degrees in the
// same box. At scale 1 the pen reaches one dot past the box, right and down (left and up when
// turned). Parts outside the picture are clipped.
void draw(QImage& paper, QChar c, int x, int y, int scale, bool turned);
// Black pixels in the rectangle (clipped to the picture).
int inkIn(const QImage& paper, int x, int y, int width, int height);

}  // namespace PaperGlyphs
