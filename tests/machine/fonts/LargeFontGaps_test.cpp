// The large font's capitals E, É, F and L leave no wider gap after them than H, the capital of
// their cell width, does.
#include "machine/fonts/LargeProFont.h"
#include "machine/lcd/LcdImage.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The widest run of blank columns between the first and the last inked column of the text drawn
// in the large font as the LCD driver draws it.
int widestGap(const char* text)
{
    const LargeProFont font;
    QList<const glyph*> glyphs;
    QList<int> offsets;
    const int width = font.getGlyphList(text, glyphs, offsets);
    EXPECT_LE(width, LcdImage::WIDTH) << text;
    LcdImage plane(nullptr);
    const irect screen = {0, 0, LcdImage::HEIGHT, LcdImage::WIDTH};
    for (int i = 0; i < glyphs.size(); ++i) {
        const glyph* g = glyphs[i];
        plane.writeBitmap({offsets[i], 0}, {g->bits, g->width, g->height, g->bytesPerRow()}, screen, 1);
    }
    int widest = 0;
    int run = -1;  // -1 until the first inked column
    for (int column = 0; column < width; ++column) {
        bool inked = false;
        for (int row = 0; row < font.getHeight() && !inked; ++row)
            inked = plane.getPixel(row, column);
        if (inked) {
            widest = std::max(widest, run);
            run = 0;
        } else if (run >= 0) {
            ++run;
        }
    }
    return widest;
}

TEST(LargeFontGaps, CapitalsOfHsWidthLeaveNoWiderGapThanH)
{
    const int normal = widestGap("He");
    EXPECT_EQ(normal, widestGap("HE"));
    for (const char* text : {"Lectura", "Lecture", "Fe", "Ee", "\xc3\x89" "e", "LE", "EL", "FEHLER", "FALLO"})
        EXPECT_LE(widestGap(text), normal) << text;
}

}  // namespace
