// The LCD drawing calls: texts, inverted texts, small-font grid, bitmaps, fills and the grid.
#include "machine/lcd/OxelLcd.h"

#include "Log.h"
#include "machine/Buffer64.h"
#include "machine/LanguageHandler.h"

#include <algorithm>

namespace {
// The text column that centres a text in the window.
constexpr int CENTRE_COLUMN = 200;
// A small-font grid cell is 10 pixels high and 8 wide, so write_small_font row 3, column 2 lands
// at window pixel 30/16.
constexpr int SMALL_ROW_PIXELS = 10;
constexpr int SMALL_COLUMN_PIXELS = 8;
// The underline: two rows, starting two rows below the line height.
constexpr int UNDERLINE_GAP = 2;
// With a font height of h the underline covers rows h + 2 and h + 3 below the text's top, which
// clear_text_line_lcdwin also clears when asked.
constexpr int UNDERLINE_ROWS = 2;
}  // namespace

// Lays the text out into the member lists, reused on each call, picks the start column by
// justification, then draws each glyph at its offset clipped to the window and finally the
// optional underline.
void OxelLcd::write_text_lcdwin(int top, int left, const char* text, const OxelFont& font, justification just,
                                mode rasterMode, int underlineFrom, int underlineTo)
{
    const irect win = winptr->r;
    // Only the start point is checked, in window-relative terms: in a window spanning columns
    // 20..100, left 80 is refused because 20 + 80 reaches the right edge.
    if (top < 0 || win.top + top >= win.bottom || left < 0 || win.left + left >= win.right) {
        DPRINTF(LogLevel::ALL, ": %s: PARAM ERROR: top/left =  %d/%d  win t/l/b/r = %d/%d/%d/%d  text = %s\n",
                CSTR(name), top, left, win.top, win.left, win.bottom, win.right, text);
        return;
    }
    layoutGlyphs.clear();
    layoutOffsets.clear();
    const int width = font.getGlyphList(text, layoutGlyphs, layoutOffsets);
    const int n = int(layoutGlyphs.size());

    int x = left;
    if (just == CENTER) {
        const int windowWidth = win.right - win.left;
        // CENTER ignores `left`: window width 160 and text width 60 give x = 50; a text as wide as
        // the window or wider starts at 0.
        x = width < windowWidth ? (windowWidth - width) / 2 : 0;
    } else if (just == RIGHT) {
        // For RIGHT, `left` is the end column: left 100 and width 40 give x = 60; a wider text is
        // pinned at 0.
        x = std::max(left - width, 0);
    }
    // Only reported when a tool has set the list; the text is still drawn and clipped.
    if (overflowingTexts && (x + width > win.right - win.left || top + font.getHeight() > win.bottom - win.top))
        overflowingTexts->append(QStringLiteral("%1 at %2/%3 (%4 of %5 x %6)")
                                    .arg(QString::fromUtf8(text))
                                    .arg(top)
                                    .arg(x)
                                    .arg(font.getName())
                                    .arg(win.right - win.left)
                                    .arg(win.bottom - win.top));
    for (int i = 0; i < n; ++i) {
        const glyph* g = layoutGlyphs[i];
        // The point is given as column then row, unlike rectangles, which run top, left, bottom,
        // right.
        currentPlane->writeBitmap({x + layoutOffsets[i], top}, {g->bits, g->width, g->height, g->bytesPerRow()},
                                  win, rasterMode);
    }
    // The callers in this file pass -1/-1, which turns the underline off. From 1 to 3 underlines
    // from offsets[1] to offsets[3], and an end past the text is cut to n.
    if (underlineTo > 0 && underlineFrom < n) {
        const int a = layoutOffsets[std::max(underlineFrom, 0)];
        const int b = layoutOffsets[std::min(underlineTo, n)];
        const int row = top + font.getHeight() + UNDERLINE_GAP;
        currentPlane->fill({row, x + a, row + UNDERLINE_ROWS, x + b}, 0xFF, win, SOURCE);
    }
}

void OxelLcd::write_text_lcdwin(int top, int left, const char* text, const OxelFont& font, mode rasterMode)
{
    // 200 centres, -150 right-aligns the text to end at column 150, anything else starts there.
    if (left == CENTRE_COLUMN)
        write_text_lcdwin(top, 0, text, font, CENTER, rasterMode, -1, -1);
    else if (left < 0)
        write_text_lcdwin(top, -left, text, font, RIGHT, rasterMode, -1, -1);
    else
        write_text_lcdwin(top, left, text, font, LEFT, rasterMode, -1, -1);
}

void OxelLcd::write_intl_lcdwin(int top, int left, int id, const OxelFont& font)
{
    // The translation is drawn with SOURCE, so it replaces what lies beneath rather than ORing
    // into it.
    Buffer64 text;
    lang->translate(id, text);
    write_text_lcdwin(top, left, text.text, font, SOURCE);
}

// Clears the band on the text's side first, then lays a solid box with `margin` pixels around the
// text and draws the text inverted into it. With top 20, height 12 and margin 2 the band is rows
// 20..36 and the text starts at row 22.
void OxelLcd::write_inverted_text_lcdwin(int top, int left, const char* text, const OxelFont& font, int height,
                                         int margin)
{
    const int width = font.getTextWidth(text);
    const int windowWidth = winptr->r.right - winptr->r.left;
    const int bandBottom = top + height + 2 * margin;
    int x;
    if (left == CENTRE_COLUMN) {
        x = (windowWidth - width) / 2;
        fill_lcdwin(top, 0, bandBottom, windowWidth, 0x00);
    } else if (left < 0) {
        x = -left - width;
        // End column 150 and width 40 give x = 110; the box spans 108..152.
        fill_lcdwin(top, 0, bandBottom, -left + margin, 0x00);
    } else {
        x = left;
        fill_lcdwin(top, left - margin, bandBottom, windowWidth, 0x00);
    }
    // fill_lcdwin draws nothing for a rectangle whose left edge is negative, as when x is less
    // than margin.
    fill_lcdwin(top, x - margin, bandBottom, x + width + margin, 0xFF);
    write_text_lcdwin(top + margin, x, text, font, SOURCE_INVERT);
}

void OxelLcd::write_inverted_text_lcdwin(int top, const char* text, const OxelFont& font, int height, int margin)
{
    const int width = font.getTextWidth(text);
    const int windowWidth = winptr->r.right - winptr->r.left;
    const int bandBottom = top + height + 2 * margin;
    fill_lcdwin(top, 0, bandBottom, windowWidth, 0x00);
    // Same centring as CENTER when the text fits: window 160, width 60, margin 3 give a box
    // 47..113.
    const int boxLeft = (windowWidth - width) / 2 - margin;
    fill_lcdwin(top, boxLeft, bandBottom, boxLeft + width + 2 * margin, 0xFF);
    write_text_lcdwin(top + margin, CENTRE_COLUMN, text, font, SOURCE_INVERT);
}

void OxelLcd::write_small_font(int row, int col, const char* text)
{
    write_text_lcdwin(row * SMALL_ROW_PIXELS, col * SMALL_COLUMN_PIXELS, text, smallfont, LEFT, SOURCE, -1, -1);
}

void OxelLcd::clear_text_line_lcdwin(int top, const OxelFont& font, bool underline)
{
    const irect win = winptr->r;
    if (top < 0 || win.top + top >= win.bottom) {
        DPRINTF(LogLevel::ALL, ": %s: PARAM ERROR: top = %d  win t/b = %d/%d\n", CSTR(name), top, win.top,
                win.bottom);
        return;
    }
    // Four more rows are cleared when the line was underlined; the full screen width is asked for,
    // with the window passed to the fill.
    const int rows = font.getHeight() + (underline ? UNDERLINE_GAP + UNDERLINE_ROWS : 0);
    currentPlane->fill({top, 0, top + rows, LcdImage::WIDTH}, 0x00, win, SOURCE);
}

void OxelLcd::clear_small_font_row(int row)
{
    clear_text_line_lcdwin(row * SMALL_ROW_PIXELS, smallfont, false);
}

void OxelLcd::write_bitmap_lcdwin(int top, int left, const bitmap& bm, mode rasterMode)
{
    const irect win = winptr->r;
    DPRINTF(LogLevel::ALL, ": %s: begin: top/left/width/height/mode = %d/%d/%d/%d/%d\n", CSTR(name), top, left,
            bm.width, bm.height, int(rasterMode));
    DPRINTF(LogLevel::ALL, ": winptr->r.top = %d\n", win.top);
    // Unlike texts and fills, the bitmap's origin is checked against the screen's last row and
    // column, not the window's bottom and right.
    if (top < 0 || win.top + top > LcdImage::HEIGHT - 1 || bm.height < 1 || left < 0 ||
        win.left + left > LcdImage::WIDTH - 1 || bm.width <= 0) {
        DPRINTF(LogLevel::ALL,
                ": %s: PARAM ERROR: top/left/height/width =  %d/%d/%d/%d  win t/l/b/r = %d/%d/%d/%d\n",
                CSTR(name), top, left, bm.height, bm.width, win.top, win.left, win.bottom, win.right);
        return;
    }
    currentPlane->writeBitmap({left, top}, bm, win, rasterMode);
    DPRINTF(LogLevel::ALL, ": %s: end\n", CSTR(name));
}

void OxelLcd::write_bitmap_lcdwin(int top, int left, const bitmap& bm)
{
    DPRINTF(LogLevel::ALL, ": begin\n");
    write_bitmap_lcdwin(top, left, bm, SOURCE);
    DPRINTF(LogLevel::ALL, ": end\n");
}

void OxelLcd::fill_lcdwin(int top, int left, int bottom, int right, unsigned char pattern)
{
    const irect win = winptr->r;
    // The rectangle must be non-empty and its top-left corner inside the window; the bottom and
    // right may run past it, and the window is passed on to the fill.
    if (top < 0 || top >= bottom || win.top + top >= win.bottom || left < 0 || left >= right ||
        win.left + left >= win.right) {
        DPRINTF(LogLevel::ALL, ": %s: PARAM ERROR: top/left/bottom/right =  %d/%d/%d/%d  win t/l/b/r = %d/%d/%d/%d\n",
                CSTR(name), top, left, bottom, right, win.top, win.left, win.bottom, win.right);
        return;
    }
    currentPlane->fill({top, left, bottom, right}, pattern, win, SOURCE);
}

void OxelLcd::draw_reference_grid()
{
    // Absolute screen lines at 40, 80 and 120 in both directions, ignoring any window; OR keeps
    // what is already drawn.
    for (const int line : {40, 80, 120}) {
        currentPlane->fillAbsolute({line, 0, line + 1, LcdImage::WIDTH}, 0xFF, OR);
        currentPlane->fillAbsolute({0, line, LcdImage::HEIGHT, line + 1}, 0xFF, OR);
    }
}
