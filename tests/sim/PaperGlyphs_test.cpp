// Printer characters on paper: a turned character is the upright one rotated in its box, the
// pen's overhang of small print included.
#include "printout/PaperGlyphs.h"

#include <gtest/gtest.h>

namespace {

TEST(PaperGlyphs, TurnedCharacterIsTheUprightOneRotatedInItsBox)
{
    for (const int scale : {1, 2}) {
        const int x = 10, y = 10;
        const int width = PaperGlyphs::GLYPH_WIDTH * scale, height = PaperGlyphs::GLYPH_HEIGHT * scale;
        QImage upright = PaperGlyphs::blankPaper(2 * x + width, 2 * y + height);
        QImage turned = upright;
        PaperGlyphs::draw(upright, u'6', x, y, scale, false);
        PaperGlyphs::draw(turned, u'6', x, y, scale, true);
        ASSERT_GT(PaperGlyphs::inkIn(upright, 0, 0, upright.width(), upright.height()), 0);
        auto inked = [](const QImage& paper, int column, int row) {
            return paper.constScanLine(row)[column] == PaperGlyphs::INK;
        };
        // Rotating about the box's middle maps dot d to 2 x + width - 1 - d across, likewise down.
        for (int row = 0; row < upright.height(); ++row)
            for (int column = 0; column < upright.width(); ++column)
                ASSERT_EQ(inked(turned, column, row),
                          inked(upright, 2 * x + width - 1 - column, 2 * y + height - 1 - row))
                    << "scale " << scale << " at " << column << ", " << row;
    }
}

}  // namespace
