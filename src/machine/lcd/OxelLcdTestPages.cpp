// Test pages for checking the panel by eye: fills, bitmap raster modes and each font's repertoire.
#include "machine/lcd/OxelLcd.h"

#include <QByteArray>

namespace {

// 24 x 12: an outer frame and an inner frame two pixels inside it.
constexpr unsigned char DOUBLE_FRAME_BITS[] = {
    0xFF, 0xFF, 0xFF, 0x80, 0x00, 0x01, 0xBF, 0xFF, 0xFD, 0xA0, 0x00, 0x05, 0xA0, 0x00, 0x05, 0xA0,
    0x00, 0x05, 0xA0, 0x00, 0x05, 0xA0, 0x00, 0x05, 0xA0, 0x00, 0x05, 0xBF, 0xFF, 0xFD, 0x80, 0x00,
    0x01, 0xFF, 0xFF, 0xFF,
};
// The 3 matches 24 pixels at 8 per byte.
constexpr bitmap DOUBLE_FRAME = {DOUBLE_FRAME_BITS, 24, 12, 3};
constexpr irect TEST_RECT = {0, 0, 98, 156};

constexpr int CHARS_PER_LINE = 20;
constexpr int PAGE_COLUMN = 6;
constexpr int PAGE_FIRST_ROW = 6;
constexpr int PAGE_ROW_STEP = 20;
// The large font's glyphs up to "Z" (punctuation, digits, capitals) go on its first page.
constexpr int LARGE_FIRST_PAGE_GLYPHS = 'Z' - ' ' + 1;

// Writes the glyph keys chars[from, to) in lines of CHARS_PER_LINE.
void writeRepertoire(OxelLcd& lcd, const glyph* const* chars, int from, int to, const OxelFont& font)
{
    lcd.clear();
    int row = PAGE_FIRST_ROW;
    // Each line takes up to CHARS_PER_LINE keys and moves down PAGE_ROW_STEP pixels. For example,
    // 59 glyphs give rows 6, 26 and 46, with 20, 20 and 19 keys.
    for (int first = from; first < to; first += CHARS_PER_LINE, row += PAGE_ROW_STEP) {
        QByteArray line;
        for (int i = first; i < to && i < first + CHARS_PER_LINE; ++i)
            line += chars[i]->key;
        lcd.write_text_lcdwin(row, PAGE_COLUMN, line.constData(), font, OxelLcd::SOURCE);
    }
}

}  // namespace

void OxelLcd::testFillOps()
{
    clear();
    update();
    // Each step is sent to the panel and then waits for a key, so it can be checked by eye.
    kbwait();
    // The window rectangle is swapped for TEST_RECT during the test and restored at the end.
    const irect saved = winptr->r;
    winptr->r = TEST_RECT;
    fill_lcdwin(20, 10, 65, 76, 0xFF);
    update();
    kbwait();
    // Nested rectangles that shrink by one pixel a side each step, filled white for odd a and
    // black for even a. For example, a = 21 fills 21, 11, 64, 75 with 0x00.
    for (int a = 21; a <= 42; ++a) {
        fill_lcdwin(a, a - 10, 85 - a, 96 - a, (a % 2) ? 0x00 : 0xFF);
        update();
        kbwait();
    }
    // Four thin bars that together outline a small square over rows 75 to 78 and columns 10 to 15.
    for (const irect& side : {irect{75, 10, 76, 16}, irect{78, 10, 79, 16}, irect{75, 10, 79, 11},
                              irect{75, 15, 79, 16}}) {
        fill_lcdwin(side.top, side.left, side.bottom, side.right, 0xFF);
        update();
        kbwait();
    }
    winptr->r = saved;
}

void OxelLcd::testWriteBitmapOps()
{
    clear();
    update();
    kbwait();
    const irect saved = winptr->r;
    winptr->r = TEST_RECT;
    int column = 93;
    // Six steps, a = 12 to 37, each 14 columns further right. Each step draws the frame with OR,
    // SOURCE and SOURCE_INVERT in three bands 30 rows apart.
    for (int a = 12; a <= 37; a += 5, column += 14) {
        write_bitmap_lcdwin(a, column, DOUBLE_FRAME, OR);
        write_bitmap_lcdwin(a + 30, column, DOUBLE_FRAME, SOURCE);
        write_bitmap_lcdwin(a + 60, column, DOUBLE_FRAME, SOURCE_INVERT);
        update();
        kbwait();
    }
    winptr->r = saved;
}

void OxelLcd::displaySmallFont()
{
    writeRepertoire(*this, SmallMonoFont::thechars, 0, SmallMonoFont::NUM_CHARS, smallfont);
}

void OxelLcd::displayThinFont()
{
    writeRepertoire(*this, ThinMonoFont::thechars, 0, ThinMonoFont::NUM_CHARS, thinfont);
}

void OxelLcd::displayResultFont()
{
    writeRepertoire(*this, ResultProFont::thechars, 0, ResultProFont::NUM_CHARS, resultfont);
}

void OxelLcd::displayMediumFont()
{
    writeRepertoire(*this, MediumProFont::thechars, 0, MediumProFont::NUM_CHARS, mediumfont);
}

void OxelLcd::displayLargeFontPage1()
{
    // 59 glyphs, from ' ' to 'Z'; page 2 shows the rest.
    writeRepertoire(*this, LargeProFont::thechars, 0, LARGE_FIRST_PAGE_GLYPHS, largefont);
}

void OxelLcd::displayLargeFontPage2()
{
    writeRepertoire(*this, LargeProFont::thechars, LARGE_FIRST_PAGE_GLYPHS, LargeProFont::NUM_CHARS, largefont);
}
