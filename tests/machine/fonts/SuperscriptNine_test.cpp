// The superscript 9 and slash of the count unit "x10λL": the digit before it, the 9, the slash and
// the litre letter after it each stand apart, with a blank column between any two of them.
#include "machine/fonts/ResultProFont.h"
#include "machine/fonts/ThinMonoFont.h"
#include "machine/lcd/LcdImage.h"

#include <gtest/gtest.h>

namespace {

// The runs of inked columns of the text drawn as the LCD driver draws it.
int inkedColumnRuns(const OxelFont& font, const char* text)
{
    QList<const glyph*> glyphs;
    QList<int> offsets;
    const int width = font.getGlyphList(text, glyphs, offsets);
    LcdImage plane(nullptr);
    const irect screen = {0, 0, LcdImage::HEIGHT, LcdImage::WIDTH};
    for (int i = 0; i < glyphs.size(); ++i) {
        const glyph* g = glyphs[i];
        plane.writeBitmap({offsets[i], 0}, {g->bits, g->width, g->height, g->bytesPerRow()}, screen, 1);
    }
    int runs = 0;
    bool previousInked = false;
    for (int column = 0; column < width; ++column) {
        bool inked = false;
        for (int row = 0; row < font.getHeight() && !inked; ++row)
            inked = plane.getPixel(row, column);
        runs += inked && !previousInked ? 1 : 0;
        previousInked = inked;
    }
    return runs;
}

TEST(SuperscriptNine, ZeroNineSlashAndLitreLetterStandApart)
{
    const ThinMonoFont thin;
    const ResultProFont result;
    for (const OxelFont* font : {static_cast<const OxelFont*>(&thin), static_cast<const OxelFont*>(&result)}) {
        // λ is the key of the superscript-9-and-slash glyph; German and others write a small l.
        EXPECT_EQ(inkedColumnRuns(*font, "0λL"), 4) << font->getName();
        EXPECT_EQ(inkedColumnRuns(*font, "0λl"), 4) << font->getName();
    }
}

}  // namespace
