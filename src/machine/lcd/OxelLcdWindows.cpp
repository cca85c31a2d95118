// The LCD window stack: opening and closing windows, their frames and clearing.
#include "machine/lcd/OxelLcd.h"

#include "Log.h"

#include <algorithm>

namespace {
// Cell size in pixels for old_open_lcdwin. CELLS is how many cells fit across the screen.
constexpr int CELL = 8;
constexpr int CELLS = LcdImage::WIDTH / CELL;
}  // namespace

void OxelLcd::open_lcdwin(int top, int left, int bottom, int right)
{
    // Rejects an empty rectangle or one that leaves the screen. Only a log line is written, and
    // nothing else changes.
    if (top < 0 || top >= bottom || bottom > LcdImage::HEIGHT || left < 0 || left >= right ||
        right > LcdImage::WIDTH) {
        DPRINTF(LogLevel::ALL, ": PARAM ERROR: top/left/bottom/right =  %d/%d/%d/%d\n", top, left, bottom, right);
        return;
    }
    LOG_CON(LogLevel::ALL, QStringLiteral("HERE %1").arg(QStringLiteral("windepth = %1").arg(windepth)));
    ++windepth;
    LOG_CON(LogLevel::ALL, QStringLiteral("HERE %1").arg(QStringLiteral("windepth = %1").arg(windepth)));
    // windepth is raised before the check and lowered again on overflow, so a rejected open leaves
    // the stack as it was.
    if (windepth > MAX_WINDOW_DEPTH) {
        --windepth;
        DPRINTF(LogLevel::ALL, ": MAXIMUM WINDOW DEPTH exceeded\n");
        return;
    }
    WindowRecord* record = &windows[windepth];
    *record = {{top, left, bottom, right}, winptr, plane1, plane2, displayMode};
    winptr = record;
    // The window's planes start as the screen beneath and keep the shadows, so the board's
    // content stays known and only what the window changes is sent.
    plane1 = new LcdImage(shadow1, record->savedPlane1);
    plane2 = new LcdImage(shadow2, record->savedPlane2);
    currentPlane = plane1;
    // Each new window starts in normal mode, and the saved mode comes back on close.
    displayMode = NORMAL_DISPLAY_MODE;
    drawbox_lcdwin();
}

void OxelLcd::old_open_lcdwin(int col, int row, int ncols, int nrows)
{
    // Cell arguments in column, row order become pixel top, left, bottom, right, with the far
    // edges capped at CELLS. For example, 1, 5, 18, 9 gives 40, 8, 112, 152.
    open_lcdwin(row * CELL, col * CELL, std::min(row + nrows, CELLS) * CELL, std::min(col + ncols, CELLS) * CELL);
}

void OxelLcd::close_lcdwin()
{
    // The outermost window has no prev, so it cannot be closed.
    if (!winptr->prev) {
        DPRINTF(LogLevel::ALL, ": %s: ERROR: attempt to close outermost window\n", CSTR(name));
        return;
    }
    // The window's planes are freed and the saved ones brought back. Nulling the saved pointers
    // leaves the record with no reference to them.
    delete plane1;
    delete plane2;
    plane1 = winptr->savedPlane1;
    plane2 = winptr->savedPlane2;
    winptr->savedPlane1 = winptr->savedPlane2 = nullptr;
    currentPlane = plane1;
    --windepth;
    displayMode = winptr->savedMode;
    winptr = winptr->prev;
}

void OxelLcd::drawbox_lcdwin()
{
    const irect& r = winptr->r;
    // A side is drawn only where there is room for it on the screen.
    const bool topLine = r.top > 7;
    const bool bottomLine = r.bottom <= LcdImage::HEIGHT - 1;
    const bool leftLine = r.left > 7;
    const bool rightLine = r.right <= LcdImage::WIDTH - 1;
    // Inclusive ends, so the lines meet at the corners.
    const int firstColumn = leftLine ? r.left - 1 : r.left;
    const int lastColumn = rightLine ? r.right : r.right - 1;
    const int firstRow = topLine ? r.top - 1 : r.top;
    const int lastRow = bottomLine ? r.bottom : r.bottom - 1;
    // Example: r 40, 8, 112, 152 on a screen larger than that gets all four sides. They run along
    // rows 39 and 112 and columns 7 and 152, ends inclusive.
    if (topLine)
        currentPlane->fillAbsolute({r.top - 1, firstColumn, r.top, lastColumn + 1}, 0xFF, SOURCE);
    if (bottomLine)
        currentPlane->fillAbsolute({r.bottom, firstColumn, r.bottom + 1, lastColumn + 1}, 0xFF, SOURCE);
    if (leftLine)
        currentPlane->fillAbsolute({firstRow, r.left - 1, lastRow + 1, r.left}, 0xFF, SOURCE);
    if (rightLine)
        currentPlane->fillAbsolute({firstRow, r.right, lastRow + 1, r.right + 1}, 0xFF, SOURCE);
}

void OxelLcd::clear_lcdwin()
{
    const irect& r = winptr->r;
    // A full-screen window clears both planes whole and gets no frame. Any other window clears its
    // rectangle in both planes and redraws its frame.
    if (r.top == 0 && r.left == 0 && r.bottom == LcdImage::HEIGHT && r.right == LcdImage::WIDTH) {
        plane1->clear();
        plane2->clear();
        return;
    }
    plane1->fillAbsolute(r, 0x00, SOURCE);
    plane2->fillAbsolute(r, 0x00, SOURCE);
    drawbox_lcdwin();
}

void OxelLcd::clear()
{
    // Clears both planes whole, whatever window is open.
    plane1->clear();
    plane2->clear();
}
