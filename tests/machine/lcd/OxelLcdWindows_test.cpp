// The LCD window stack and drawing calls: frames, depth limits, restoring, texts, fills, bitmaps.
#include "LcdBoardFixture.h"

#include "machine/DebugPrintCapture.h"
#include "machine/fonts/OxelBitmaps.h"

#include <cstring>
#include <set>
#include <utility>
#include <vector>

namespace {

using Pixel = std::pair<int, int>;  // row, column

// Collects every set pixel of the full HEIGHT x WIDTH plane, so a test can compare the exact set
// drawn with the one expected.
std::set<Pixel> blackPixels(const LcdImage& plane)
{
    std::set<Pixel> pixels;
    for (int row = 0; row < LcdImage::HEIGHT; ++row)
        for (int column = 0; column < LcdImage::WIDTH; ++column)
            if (plane.getPixel(row, column))
                pixels.insert({row, column});
    return pixels;
}

// Inclusive at both ends: rowRun(39, 0, 159) is 160 pixels.
std::set<Pixel> rowRun(int row, int firstColumn, int lastColumn)
{
    std::set<Pixel> pixels;
    for (int column = firstColumn; column <= lastColumn; ++column)
        pixels.insert({row, column});
    return pixels;
}

std::set<Pixel> columnRun(int column, int firstRow, int lastRow)
{
    std::set<Pixel> pixels;
    for (int row = firstRow; row <= lastRow; ++row)
        pixels.insert({row, column});
    return pixels;
}

std::set<Pixel> unite(std::initializer_list<std::set<Pixel>> parts)
{
    std::set<Pixel> all;
    for (const auto& part : parts)
        all.insert(part.begin(), part.end());
    return all;
}

// Compares the planes' raw pixel memory over PIXEL_BYTES, so every pixel must match.
bool samePixels(const LcdImage& a, const LcdImage& b)
{
    return std::memcmp(a.getImage(), b.getImage(), LcdImage::PIXEL_BYTES) == 0;
}

using LcdWindows = LcdOnBoard;

TEST_F(LcdWindows, FramesAreDrawnOnlyWhereThereIsRoom)
{
    struct Case {
        irect window;
        std::set<Pixel> frame;
    };
    // Frames lie one pixel outside the window, clipped to the screen. A top or left line is drawn
    // only when the window starts at row or column 8 or later. A bottom or right line is drawn
    // only when the window ends before 160. A full-screen window gets no frame.
    const Case cases[] = {
        // Only top and bottom lines; they span the whole width.
        {{40, 0, 95, 160}, unite({rowRun(39, 0, 159), rowRun(95, 0, 159)})},
        // All four sides, meeting at the corners.
        {{20, 20, 60, 60}, unite({rowRun(19, 19, 60), rowRun(60, 19, 60), columnRun(19, 19, 60), columnRun(60, 19, 60)})},
        // In the first 8 rows and columns: no top or left line.
        {{4, 4, 100, 100}, unite({rowRun(100, 4, 100), columnRun(100, 4, 100)})},
        {{7, 7, 100, 100}, unite({rowRun(100, 7, 100), columnRun(100, 7, 100)})},
        // Top line at row 7 is not drawn, at row 8 it is; the last row and column leave no room.
        {{8, 8, 160, 160}, unite({rowRun(7, 7, 159), columnRun(7, 7, 159)})},
        {{0, 0, 160, 160}, {}},
    };
    for (const Case& c : cases) {
        lcd.reinitialize();
        lcd.open_lcdwin(c.window.top, c.window.left, c.window.bottom, c.window.right);
        EXPECT_EQ(blackPixels(*lcd.plane1), c.frame) << c.window.top << "/" << c.window.left;
        // Opening a window draws its frame on plane 1 only.
        EXPECT_TRUE(blackPixels(*lcd.plane2).empty());
    }
}

TEST_F(LcdWindows, CellWindowsAreClippedAtTheLastCell)
{
    struct Case {
        int col, row, ncols, nrows;
        irect expected;
    };
    // Cells are 8 pixels: column 1, row 5, 18 x 9 cells gives left 8, top 40, right 152, bottom
    // 112. From column 2, row 15 the bottom would be 8 x 24 = 192, so it is clipped to 160.
    const Case cases[] = {{1, 5, 18, 9, {40, 8, 112, 152}}, {2, 15, 18, 9, {120, 16, 160, 160}}};
    for (const Case& c : cases) {
        lcd.reinitialize();
        lcd.old_open_lcdwin(c.col, c.row, c.ncols, c.nrows);
        ASSERT_EQ(lcd.windepth, 1);
        const irect r = lcd.winptr->r;
        EXPECT_EQ((std::vector<int>{r.top, r.left, r.bottom, r.right}),
                  (std::vector<int>{c.expected.top, c.expected.left, c.expected.bottom, c.expected.right}));
    }
}

TEST_F(LcdWindows, WindowsOutsideTheScreenAreRefused)
{
    // In order: a negative top, a bottom of 161, an empty height, an empty width and a right of
    // 161. Each is refused with a printed error.
    const int bad[][4] = {{-1, 0, 10, 10}, {0, 0, 161, 10}, {10, 0, 10, 10}, {0, 20, 10, 20}, {0, 0, 10, 161}};
    for (const auto& r : bad) {
        DebugPrintCapture prints;
        lcd.open_lcdwin(r[0], r[1], r[2], r[3]);
        EXPECT_TRUE(prints.take().contains(QStringLiteral(": PARAM ERROR: top/left/bottom/right =  ")));
        EXPECT_EQ(lcd.windepth, 0);
        // A refused window leaves the window pointer on the base entry.
        EXPECT_EQ(lcd.winptr, &lcd.windows[0]);
    }
}

TEST_F(LcdWindows, ASixthWindowIsRefusedAndTheNextCloseClosesTheFifth)
{
    // Five nested windows, the n-th starting at row and column 10n, fill the stack.
    for (int depth = 1; depth <= 5; ++depth)
        lcd.open_lcdwin(10 * depth, 10 * depth, 150, 150);
    ASSERT_EQ(lcd.windepth, 5);
    // Each window has its own plane 1 pointer, so an unchanged pointer shows no window was pushed.
    LcdImage* fifthPlane = lcd.plane1;
    DebugPrintCapture prints;
    lcd.open_lcdwin(100, 100, 120, 120);
    EXPECT_TRUE(prints.take().contains(QStringLiteral(": MAXIMUM WINDOW DEPTH exceeded\n")));
    EXPECT_EQ(lcd.windepth, 5);
    EXPECT_EQ(lcd.plane1, fifthPlane);
    EXPECT_EQ(lcd.winptr->r.top, 50);
    // The refused window's frame was not drawn into the fifth.
    EXPECT_EQ(lcd.plane1->getPixel(99, 100), 0);

    // The close after the refusal pops the fifth window, leaving the fourth (top 40) current.
    lcd.close_lcdwin();
    EXPECT_EQ(lcd.windepth, 4);
    EXPECT_EQ(lcd.winptr->r.top, 40);
}

TEST_F(LcdWindows, ClosingTheBaseScreenChangesNothing)
{
    // A marked pixel shows the base plane's contents are not touched by the refused close.
    lcd.plane1->setPixel(1, 1, 1);
    LcdImage* base = lcd.plane1;
    DebugPrintCapture prints;
    lcd.close_lcdwin();
    EXPECT_TRUE(prints.take().contains(QStringLiteral(": lcd: ERROR: attempt to close outermost window\n")));
    EXPECT_EQ(lcd.windepth, 0);
    EXPECT_EQ(lcd.plane1, base);
    EXPECT_EQ(lcd.plane1->getPixel(1, 1), 1);
}

TEST_F(LcdWindows, ClosingBringsBackTheScreenAndSendsOnlyTheWindowsBands)
{
    lcd.write_text_lcdwin(2, 200, "Base screen", OxelLcd::largefont, OxelLcd::SOURCE);
    // 0xAA is a byte pattern, so the fill puts ink in rows 130 to 159 as well as the text's rows.
    lcd.fill_lcdwin(130, 0, 160, 160, 0xAA);
    lcd.plane2->setPixel(60, 60, 1);
    lcd.displayMode = OxelLcd::BLINK_DISPLAY_MODE;
    lcd.update();
    const LcdImage before1(*lcd.plane1);
    const LcdImage before2(*lcd.plane2);
    // Only packets sent after this point are inspected, so the base screen's own update is not
    // counted.
    forgetSent();

    lcd.open_lcdwin(40, 8, 112, 152);
    // Opening a window switches the display mode to 1 whatever it was.
    EXPECT_EQ(lcd.displayMode, 1);
    lcd.clear_lcdwin();
    lcd.write_text_lcdwin(10, 200, "Dialog", OxelLcd::mediumfont, OxelLcd::SOURCE);
    lcd.update();
    QList<RecordingLcdBoard::Sent> packets = sent();
    // The frame's rows 39 to 112 lie in bands 4 to 14; plane 2 lost its pixel at row 60.
    const QList<int> windowBands{32, 40, 48, 56, 64, 72, 80, 88, 96, 104, 112};
    EXPECT_EQ(bandRows(packets, 0x0392), windowBands);
    EXPECT_EQ(bandRows(packets, 0x03AB), (QList<int>{56}));
    // The first packet of an update carries the display mode.
    EXPECT_EQ(packets[0].payload, words({1}));

    board.forget();
    // Closing restores both planes, the current plane and the blink mode exactly as they were
    // before the window.
    lcd.close_lcdwin();
    EXPECT_EQ(lcd.displayMode, OxelLcd::BLINK_DISPLAY_MODE);
    EXPECT_EQ(lcd.currentPlane, lcd.plane1);
    EXPECT_TRUE(samePixels(*lcd.plane1, before1));
    EXPECT_TRUE(samePixels(*lcd.plane2, before2));
    lcd.update();
    packets = sent();
    EXPECT_EQ(packets[0].payload, words({0x109}));
    // After the close, only the same window bands are sent again, since the rest of the screen
    // never changed.
    EXPECT_EQ(bandRows(packets, 0x0392), windowBands);
    EXPECT_EQ(bandRows(packets, 0x03AB), (QList<int>{56}));
}

TEST_F(LcdWindows, ClearingAWindowWhitensItsInsideInBothPlanesAndKeepsItsFrame)
{
    // Both planes start fully black, so whatever the clear whitens shows as white.
    lcd.fill_lcdwin(0, 0, 160, 160, 0xFF);
    lcd.currentPlane = lcd.plane2;
    lcd.fill_lcdwin(0, 0, 160, 160, 0xFF);
    lcd.currentPlane = lcd.plane1;
    lcd.open_lcdwin(20, 20, 60, 60);
    lcd.clear_lcdwin();
    for (LcdImage* plane : {lcd.plane1, lcd.plane2}) {
        std::set<Pixel> white;
        for (int row = 0; row < 160; ++row)
            for (int column = 0; column < 160; ++column)
                if (!plane->getPixel(row, column))
                    white.insert({row, column});
        // The window's 40 x 40 inside, (20,20) to (59,59), is whitened in each plane; the black
        // frame and the outside stay black.
        EXPECT_EQ(white.size(), 40u * 40u);
        EXPECT_EQ(*white.begin(), Pixel(20, 20));
        EXPECT_EQ(*white.rbegin(), Pixel(59, 59));
    }
    // clear() whitens both planes entirely, frame included.
    lcd.clear();
    EXPECT_TRUE(blackPixels(*lcd.plane1).empty());
    EXPECT_TRUE(blackPixels(*lcd.plane2).empty());
}

// Each column convention draws the text exactly where a left-justified text at the expected
// column would be.
TEST_F(LcdWindows, TextColumnConventionsPlaceTheText)
{
    const OxelFont& font = OxelLcd::mediumfont;
    // An odd width, so that centring has a remainder to round.
    const char* shortText = "Close lid";
    const char* longText = "A line far wider than any window of this little screen";
    const int shortWidth = font.getTextWidth(shortText);
    const int longWidth = font.getTextWidth(longText);
    ASSERT_LT(shortWidth, 100);
    ASSERT_EQ(shortWidth % 2, 1);
    ASSERT_GT(longWidth, 160);
    struct Case {
        irect window;
        int left;
        const char* text;
        int expectedColumn;
    };
    // Columns are relative to the window. Column 200 centres, rounding down: a width of 61 would
    // start at 49 on the screen and at 41 inside the 144-wide window. A negative column
    // right-aligns, ending at its absolute value. Any text too wide to fit starts at column 0.
    const Case cases[] = {
        {{0, 0, 160, 160}, 200, shortText, (160 - shortWidth) / 2},
        {{40, 8, 112, 152}, 200, shortText, (144 - shortWidth) / 2},
        {{0, 0, 160, 160}, 200, longText, 0},
        {{0, 0, 160, 160}, -150, shortText, 150 - shortWidth},
        {{40, 8, 112, 152}, -100, shortText, 100 - shortWidth},
        {{0, 0, 160, 160}, -150, longText, 0},
    };
    for (const Case& c : cases) {
        lcd.reinitialize();
        lcd.open_lcdwin(c.window.top, c.window.left, c.window.bottom, c.window.right);
        lcd.write_text_lcdwin(5, c.left, c.text, font, OxelLcd::SOURCE);
        const LcdImage drawn(*lcd.plane1);
        lcd.clear_lcdwin();
        // The last two arguments are the underline range; -1, -1 draws none.
        lcd.write_text_lcdwin(5, c.expectedColumn, c.text, font, OxelLcd::LEFT, OxelLcd::SOURCE, -1, -1);
        EXPECT_TRUE(samePixels(drawn, *lcd.plane1)) << c.text << " at " << c.left;
        // Guards against passing by comparing two blank planes.
        EXPECT_FALSE(blackPixels(drawn).empty());
    }
}

TEST_F(LcdWindows, UnderlinesSpanTheChosenGlyphsTwoRowsBelowTheLine)
{
    const OxelFont& font = OxelLcd::mediumfont;
    const char* text = "ABCDE";
    QList<const glyph*> glyphs;
    QList<int> offsets;
    // offsets holds each glyph's starting column, plus one entry past the last glyph, so
    // offsets[5] is where "ABCDE" ends.
    font.getGlyphList(text, glyphs, offsets);
    const int top = 30;
    const int left = 17;
    const int underRow = top + font.getHeight() + 2;
    struct Case {
        int from, to;
        int firstColumn, lastColumn;  // -1: no underline
    };
    // The range covers glyphs from `from` up to but not including `to`, clamped to the text. An
    // empty range or one past the last glyph draws no underline. The bar is two rows thick,
    // starting two rows below the glyphs.
    const Case cases[] = {
        {2, 3, left + int(offsets[2]), left + int(offsets[3]) - 1},
        {-4, 99, left, left + int(offsets[5]) - 1},
        {-1, -1, -1, -1},
        {5, 9, -1, -1},
        {0, 0, -1, -1},
    };
    for (const Case& c : cases) {
        lcd.clear();
        lcd.write_text_lcdwin(top, left, text, font, OxelLcd::LEFT, OxelLcd::SOURCE, c.from, c.to);
        std::set<Pixel> bar;
        // Every pixel at or below the glyph rows is collected, so any stray ink under the text
        // fails too.
        for (const Pixel& p : blackPixels(*lcd.plane1))
            if (p.first >= top + font.getHeight())
                bar.insert(p);
        const std::set<Pixel> expected = c.firstColumn < 0
                                             ? std::set<Pixel>{}
                                             : unite({rowRun(underRow, c.firstColumn, c.lastColumn),
                                                      rowRun(underRow + 1, c.firstColumn, c.lastColumn)});
        EXPECT_EQ(bar, expected) << c.from << ".." << c.to;
    }
}

TEST_F(LcdWindows, ClearingATextLineCoversTheLineAndItsUnderline)
{
    // The window's inside is rows 20 to 149 and columns 10 to 149. Row offsets below are relative
    // to its top.
    lcd.open_lcdwin(20, 10, 150, 150);
    for (const bool underline : {true, false}) {
        // Fills exactly the window's inside: 130 rows by 140 columns from its top-left corner.
        lcd.fill_lcdwin(0, 0, 130, 140, 0xFF);
        lcd.clear_text_line_lcdwin(10, OxelLcd::mediumfont, underline);
        std::set<int> white;
        for (int row = 20; row < 150; ++row)
            if (!lcd.plane1->getPixel(row, 80))
                white.insert(row - 20);
        // From relative row 10, a medium-font line clears 13 rows (to row 22), and 17 rows (to row
        // 26) with its underline.
        const int last = underline ? 26 : 22;
        std::set<int> expected;
        for (int row = 10; row <= last; ++row)
            expected.insert(row);
        EXPECT_EQ(white, expected);
        // The whole window width, and not beyond it.
        EXPECT_EQ(lcd.plane1->getPixel(30, 10), 0);
        EXPECT_EQ(lcd.plane1->getPixel(30, 149), 0);
        EXPECT_EQ(lcd.plane1->getPixel(30, 150), 1);  // the frame
    }
    DebugPrintCapture prints;
    lcd.clear_text_line_lcdwin(130, OxelLcd::mediumfont, false);
    // A top of 130 equals the window's height, so it is refused with the window's bounds printed.
    EXPECT_TRUE(prints.take().contains(QStringLiteral(": lcd: PARAM ERROR: top = 130  win t/b = 20/150\n")));
}

// The inverted text is white on a black box: within the box, exactly the pixels the plain text
// would blacken are white.
TEST_F(LcdWindows, InvertedTextIsTheNegativeOfThePlainTextInItsBox)
{
    const OxelFont& font = OxelLcd::mediumfont;
    const char* text = "PASS";
    const int width = font.getTextWidth(text);
    const int top = 40, height = font.getHeight(), margin = 3;
    // The box is centred: width plus a margin on each side, and height plus twice the margin.
    const int x = (160 - width) / 2;
    lcd.write_text_lcdwin(top + margin, 200, text, font, OxelLcd::SOURCE);
    const LcdImage plain(*lcd.plane1);
    lcd.clear();
    // The screen is black beforehand, so the band's cleared white shows against it.
    lcd.fill_lcdwin(0, 0, 160, 160, 0xFF);  // the band is cleared first
    lcd.write_inverted_text_lcdwin(top, text, font, height, margin);
    for (int row = 0; row < 160; ++row)
        for (int column = 0; column < 160; ++column) {
            const bool inBand = row >= top && row < top + height + 2 * margin;
            const bool inBox = inBand && column >= x - margin && column < x + width + margin;
            // Inside the box the plain text's pixels are inverted. The rest of the band is cleared
            // white, and rows outside the band keep the black fill.
            const int expected = inBox ? !plain.getPixel(row, column) : inBand ? 0 : 1;
            ASSERT_EQ(lcd.plane1->getPixel(row, column), expected) << row << "," << column;
        }
}

TEST_F(LcdWindows, InvertedTextAtAColumnClearsTheBandFromThere)
{
    const OxelFont& font = OxelLcd::mediumfont;
    const char* text = "OK";
    const int width = font.getTextWidth(text);
    const int top = 60, height = 15, margin = 2;
    struct Case {
        int left;
        int boxLeft;
        int clearedFrom, clearedTo;  // inclusive columns of the band left white or boxed
    };
    // At column 40 the box starts one margin to the left (38), and the band is cleared from there
    // to the right edge. At -120 the text ends at column 120, so the box starts at 120 - width -
    // margin and the band is cleared from column 0 to 121.
    const Case cases[] = {
        {40, 38, 38, 159},
        {-120, 120 - width - margin, 0, 121},
    };
    for (const Case& c : cases) {
        lcd.fill_lcdwin(0, 0, 160, 160, 0xFF);
        lcd.write_inverted_text_lcdwin(top, c.left, text, font, height, margin);
        // Rows of the band outside the text's glyph rows show the box and the cleared part.
        const int row = top + 1;
        for (int column = 0; column < 160; ++column) {
            const bool inBox = column >= c.boxLeft && column < c.boxLeft + width + 2 * margin;
            const bool cleared = column >= c.clearedFrom && column <= c.clearedTo;
            EXPECT_EQ(lcd.plane1->getPixel(row, column), inBox || !cleared ? 1 : 0) << c.left << ":" << column;
        }
        // The rows just above and below the band keep the black fill.
        EXPECT_EQ(lcd.plane1->getPixel(top - 1, 100), 1);
        EXPECT_EQ(lcd.plane1->getPixel(top + height + 2 * margin, 100), 1);
    }
}

TEST_F(LcdWindows, BitmapsAreClippedAtTheWindowAndRefusedOutsideIt)
{
    // Each row is 0xFF, 0xF0: twelve set pixels, read from the high bit.
    static const unsigned char rows[20 * 2] = {
        0xFF, 0xF0, 0xFF, 0xF0, 0xFF, 0xF0, 0xFF, 0xF0, 0xFF, 0xF0, 0xFF, 0xF0, 0xFF, 0xF0,
        0xFF, 0xF0, 0xFF, 0xF0, 0xFF, 0xF0, 0xFF, 0xF0, 0xFF, 0xF0, 0xFF, 0xF0, 0xFF, 0xF0,
        0xFF, 0xF0, 0xFF, 0xF0, 0xFF, 0xF0, 0xFF, 0xF0, 0xFF, 0xF0, 0xFF, 0xF0};
    const bitmap block{rows, 12, 20, 2};
    // At row 150 only 10 of the bitmap's 20 rows fit, so rows 150 to 159, columns 3 to 14, are
    // set.
    lcd.write_bitmap_lcdwin(150, 3, block);
    std::set<Pixel> expected;
    for (int row = 150; row < 160; ++row)
        expected.merge(rowRun(row, 3, 14));
    EXPECT_EQ(blackPixels(*lcd.plane1), expected);
    const unsigned char* spare = lcd.plane1->getImage() + LcdImage::PIXEL_BYTES;
    // The four bytes right after the pixel area stay zero, so clipping writes nothing past the
    // image.
    EXPECT_EQ(spare[0] | spare[1] | spare[2] | spare[3], 0);

    lcd.clear();
    DebugPrintCapture prints;
    // A top of 160 on the base screen and a left of 60 in a 40-wide window are both refused.
    lcd.write_bitmap_lcdwin(160, 0, block);
    lcd.open_lcdwin(100, 100, 140, 140);
    lcd.write_bitmap_lcdwin(0, 60, block);
    const QString printed = prints.take();
    EXPECT_EQ(printed.count(QStringLiteral(": lcd: PARAM ERROR: top/left/height/width =  ")), 2);
    // The frame of the window from row and column 100 to 140 is two 42-pixel lines (columns 99 to
    // 140) and two 40-pixel sides.
    EXPECT_EQ(blackPixels(*lcd.plane1).size(), size_t(2 * 42 + 2 * 40));  // the frame alone

    // Over black, mode OR keeps the black beneath the bitmap's white pixels, SOURCE copies them,
    // SOURCE_INVERT copies their inverse; all clipped to the window's 40 x 40 pixels.
    const bitmap& sign = OxelBitmaps::Exclamation;
    auto signPixel = [&](int row, int column) {
        // Bits are read from the high bit of each byte, bytesPerRow bytes per row.
        return (sign.data[row * sign.bytesPerRow + column / 8] >> (7 - column % 8)) & 1;
    };
    for (const OxelLcd::mode mode : {OxelLcd::OR, OxelLcd::SOURCE, OxelLcd::SOURCE_INVERT}) {
        lcd.fill_lcdwin(0, 0, 40, 40, 0xFF);
        lcd.write_bitmap_lcdwin(0, 0, sign, mode);
        int mismatches = 0;
        for (int row = 0; row < 40; ++row)
            for (int column = 0; column < 40; ++column) {
                const int bit = signPixel(row, column);
                const int expected = mode == OxelLcd::OR ? 1 : mode == OxelLcd::SOURCE ? bit : !bit;
                mismatches += lcd.plane1->getPixel(100 + row, 100 + column) != expected;
            }
        EXPECT_EQ(mismatches, 0) << int(mode);
        // Row 140, column 141 is outside the frame's right column (140), so it stays white.
        EXPECT_EQ(lcd.plane1->getPixel(140, 141), 0);  // beyond the frame, untouched
    }
}

TEST_F(LcdWindows, FillsNeedARectangleThatStartsInTheWindow)
{
    lcd.open_lcdwin(20, 20, 60, 60);
    const std::set<Pixel> frame = blackPixels(*lcd.plane1);
    DebugPrintCapture prints;
    // Coordinates are relative to the 40 x 40 window. These four are refused: an empty height, an
    // empty width, a start at row 40 (the window's height) and a negative top.
    lcd.fill_lcdwin(10, 0, 10, 20, 0xFF);   // top equal to bottom
    lcd.fill_lcdwin(0, 10, 20, 10, 0xFF);   // left equal to right
    lcd.fill_lcdwin(40, 0, 50, 10, 0xFF);   // starts below the window
    lcd.fill_lcdwin(-1, 0, 5, 10, 0xFF);
    EXPECT_EQ(prints.take().count(QStringLiteral(": lcd: PARAM ERROR: top/left/bottom/right =  ")), 4);
    EXPECT_EQ(blackPixels(*lcd.plane1), frame);
    // One that runs past the window is clipped at its bottom and right.
    lcd.fill_lcdwin(35, 35, 100, 100, 0xFF);
    std::set<Pixel> expected = frame;
    for (int row = 55; row < 60; ++row)
        expected.merge(rowRun(row, 55, 59));
    EXPECT_EQ(blackPixels(*lcd.plane1), expected);
}

TEST_F(LcdWindows, TheReferenceGridAddsSixLines)
{
    lcd.plane1->setPixel(10, 10, 1);
    lcd.draw_reference_grid();
    // Lines at 40, 80 and 120 in both directions span the whole screen. The pixel set beforehand
    // is kept.
    const std::set<Pixel> expected = unite({rowRun(40, 0, 159), rowRun(80, 0, 159), rowRun(120, 0, 159),
                                            columnRun(40, 0, 159), columnRun(80, 0, 159), columnRun(120, 0, 159),
                                            {{10, 10}}});
    EXPECT_EQ(blackPixels(*lcd.plane1), expected);
}

TEST_F(LcdWindows, TranslatedAndSmallFontTextsUseTheirConventions)
{
    const int id = 3;
    const char* english = rig.lang.translate(id);
    ASSERT_GT(std::strlen(english), 0u);
    // With language 0, string id 3 draws the same pixels as its English text at the same row and
    // column convention.
    lcd.write_intl_lcdwin(20, 200, id, OxelLcd::largefont);
    const LcdImage translated(*lcd.plane1);
    lcd.clear();
    lcd.write_text_lcdwin(20, 200, english, OxelLcd::largefont, OxelLcd::SOURCE);
    EXPECT_TRUE(samePixels(translated, *lcd.plane1));

    lcd.clear();
    // Small-font cells are 10 rows by 8 columns: row 3, column 2 is the same as row 30, column 16.
    lcd.write_small_font(3, 2, "Tube");
    const LcdImage small(*lcd.plane1);
    lcd.clear();
    lcd.write_text_lcdwin(30, 16, "Tube", OxelLcd::smallfont, OxelLcd::SOURCE);
    EXPECT_TRUE(samePixels(small, *lcd.plane1));
    // Clearing small-font row 3 removes the whole text, leaving the plane empty.
    lcd.clear_small_font_row(3);
    EXPECT_TRUE(blackPixels(*lcd.plane1).empty());
}

}  // namespace
