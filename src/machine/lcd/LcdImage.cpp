// Raster operations on one LCD plane: bitmap writers, fills, pixels and the band comparison.
#include "machine/lcd/LcdImage.h"

#include "Log.h"

#include <QFile>
#include <QImage>
#include <QImageWriter>

#include <algorithm>
#include <cstring>

LcdImage::LcdImage(LcdImage* shadow) : shadow(shadow)
{
    clear();
}

// Takes the source's pixels and spare bytes but links to the given shadow, not the source's;
// source is dereferenced, so it must not be null.
LcdImage::LcdImage(LcdImage* shadow, const LcdImage* source) : shadow(shadow)
{
    std::memcpy(image, source->image, IMAGE_BYTES);
}

LcdImage::LcdImage(const LcdImage& other) : shadow(nullptr)
{
    std::memcpy(image, other.image, IMAGE_BYTES);
}

// The guard keeps memcpy from copying a region onto itself, which the C library leaves undefined.
LcdImage& LcdImage::operator=(const LcdImage& other)
{
    if (this != &other)
        std::memcpy(image, other.image, IMAGE_BYTES);
    return *this;
}

LcdImage::~LcdImage()
{
    shadow = nullptr;
}

void LcdImage::clear()
{
    std::memset(image, 0, IMAGE_BYTES);
}

void LcdImage::updateShadow()
{
    if (shadow)
        std::memcpy(shadow->image, image, IMAGE_BYTES);
}

// The copy is nrows * 20 bytes from byte row * 20; for example, row 8 with nrows 8 copies bytes
// 160 to 319.
void LcdImage::updateShadowRows(int row, int nrows)
{
    if (row < 0 || nrows < 0 || row + nrows > HEIGHT) {
        DPRINTF(LogLevel::ALL, ": PARAM ERROR: row/nrows =  %d/%d\n", row, nrows);
        return;
    }
    if (shadow) {
        const int start = row * BYTES_PER_ROW;
        std::memcpy(shadow->image + start, image + start, size_t(nrows) * BYTES_PER_ROW);
    }
}

bool LcdImage::imageIsChanged(int row, int nrows) const
{
    // A negative count would turn into a huge comparison length; the sum is taken in 64 bits so
    // that a huge count cannot wrap round into range.
    if (row < 0 || nrows < 0 || qint64(row) + nrows > HEIGHT) {
        DPRINTF(LogLevel::ALL, ": PARAM ERROR: row/nrows =  %d/%d\n", row, nrows);
        return false;
    }
    if (!shadow)
        return false;
    const int start = row * BYTES_PER_ROW;
    return std::memcmp(image + start, shadow->image + start, size_t(nrows) * BYTES_PER_ROW) != 0;
}

int LcdImage::getPixel(int row, int column) const
{
    if (row < 0 || row >= HEIGHT || column < 0 || column >= WIDTH) {
        DPRINTF(LogLevel::ALL, ": PARAM ERROR: row/column =  %d/%d\n", row, column);
        return 0;
    }
    // Example: row 2, column 13 reads byte 2 * 20 + 1 = 41 and bit 0x80 >> 5 = 0x04.
    return (image[row * BYTES_PER_ROW + column / 8] & (0x80 >> (column % 8))) ? 1 : 0;
}

void LcdImage::setPixel(int row, int column, unsigned char value)
{
    if (row < 0 || row >= HEIGHT || column < 0 || column >= WIDTH) {
        DPRINTF(LogLevel::ALL, ": PARAM ERROR: row/column =  %d/%d\n", row, column);
        return;
    }
    unsigned char& byte = image[row * BYTES_PER_ROW + column / 8];
    const unsigned char bit = 0x80 >> (column % 8);
    // Only the low bit of value counts: 1 or 3 sets the pixel, while 0 or 2 clears it.
    byte = (value & 1) ? (byte | bit) : (byte & ~bit);
}

// Inside the mask, a set source bit sets the pixel and a clear one leaves it as it was.
unsigned short LcdImage::fOR(unsigned short dst, unsigned short src, unsigned short mask)
{
    return dst | (src & mask);
}

// Inside the mask the source replaces the destination, so clear source bits erase to white.
unsigned short LcdImage::fSOURCE(unsigned short dst, unsigned short src, unsigned short mask)
{
    return (dst & ~mask) | (src & mask);
}

// Inside the mask the destination gets the inverted source, which draws white on black.
unsigned short LcdImage::fSOURCE_INVERT(unsigned short dst, unsigned short src, unsigned short mask)
{
    return (dst & ~mask) | (~src & mask);
}

LcdImage::RasterFunction LcdImage::rasterFunction(int mode)
{
    switch (mode) {
    case 1: return fSOURCE;
    case 2: return fSOURCE_INVERT;
    default: return fOR;
    }
}

// Bottom and right are exclusive, so the whole plane is {0, 0, 160, 160}; an empty or inverted
// window is refused.
bool LcdImage::validWindow(irect win)
{
    return win.top >= 0 && win.bottom <= HEIGHT && win.top < win.bottom && win.left >= 0 &&
           win.right <= WIDTH && win.left < win.right;
}

void LcdImage::writeBitmap(ipoint pt, bitmap bm, irect win, int mode)
{
    // Offsets are added in 64 bits: a huge offset must not wrap round into the window.
    if (!validWindow(win) || pt.y < 0 || qint64(win.top) + pt.y >= win.bottom || pt.x < 0 ||
        qint64(win.left) + pt.x >= win.right) {
        DPRINTF(LogLevel::ALL, ": pt/win PARAM ERROR: top/left = %d/%d  win t/l/b/r =  %d/%d/%d/%d\n",
                pt.y, pt.x, win.top, win.left, win.bottom, win.right);
        return;
    }
    if (!bm.data || bm.width <= 0 || bm.height <= 0 || bm.bytesPerRow < 0) {
        DPRINTF(LogLevel::ALL, ": bitmap PARAM ERROR: bitmap/width/height/offset  = 0x%x/%d/%d/%d\n",
                unsigned(quintptr(bm.data)), bm.width, bm.height, bm.bytesPerRow);
        return;
    }
    const RasterFunction f = rasterFunction(mode);
    // Alignment is judged on the absolute column. For example, win.left 4 with pt.x 12 starts at
    // column 16, a byte boundary, so whole source bytes land on whole plane bytes.
    if ((win.left + pt.x) % 8 == 0)
        writeAligned(pt, bm, win, f);
    else
        writeUnaligned(pt, bm, win, f);
}

namespace {

// How one clipped bitmap row splits into whole bytes and a last byte of 1 to 8 pixels.
struct RowSplit {
    // Number of whole bytes written under mask 0xFF before the last byte.
    int fullBytes;
    // Mask of the last byte's visible pixels, leftmost first.
    unsigned char lastMask;
};

RowSplit splitRow(int w)
{
    // Worked: w 17 gives (17 - 9) / 8 + 1 = 2 whole bytes and 1 last pixel, mask 0x80; w 16 gives
    // 1 and 0xFF; w 8 gives 0 and 0xFF. The last byte holds 1 to 8 pixels, so w must be at least
    // 1, which writeBitmap's checks ensure.
    const int full = w <= 8 ? 0 : (w - 9) / 8 + 1;
    const int lastPixels = w - 8 * full;
    return {full, static_cast<unsigned char>((0xFF << (8 - lastPixels)) & 0xFF)};
}

}  // namespace

void LcdImage::writeAligned(ipoint pt, bitmap bm, irect win, RasterFunction f)
{
    const int y0 = win.top + pt.y;
    const int x0 = win.left + pt.x;
    // Rows and width are clipped to what remains of the window below and to the right of the start
    // point.
    const int rows = std::min(win.bottom - y0, bm.height);
    const RowSplit split = splitRow(std::min(win.right - x0, bm.width));
    int d = y0 * BYTES_PER_ROW + x0 / 8;
    const unsigned char* src = bm.data;
    // Each source row starts bm.bytesPerRow bytes after the previous one, so a stride of 0 draws
    // the first row on every line.
    for (int r = 0; r < rows; ++r, d += BYTES_PER_ROW, src += bm.bytesPerRow) {
        int j = 0;
        for (; j < split.fullBytes; ++j)
            image[d + j] = static_cast<unsigned char>(f(image[d + j], src[j], 0xFF));
        // The mask drops source bits past the clipped width, so padding in the bitmap never
        // reaches the plane.
        image[d + j] = static_cast<unsigned char>(f(image[d + j], src[j], split.lastMask));
    }
}

void LcdImage::writeUnaligned(ipoint pt, bitmap bm, irect win, RasterFunction f)
{
    const int y0 = win.top + pt.y;
    const int x0 = win.left + pt.x;
    // Example: start column 13 gives 13 % 8 = 5 and shift 3, so source bit 0x80 lands on word bit
    // 0x0400, which is column 5 of the first destination byte.
    const int shift = 8 - x0 % 8;
    const int rows = std::min(win.bottom - y0, bm.height);
    const RowSplit split = splitRow(std::min(win.right - x0, bm.width));
    // With shift 3, fullMask is 0x07F8: the low three bits of one byte and the high five of the
    // next.
    const auto fullMask = static_cast<unsigned short>(0xFF << shift);
    const auto lastMask = static_cast<unsigned short>(split.lastMask << shift);
    int d = y0 * BYTES_PER_ROW + x0 / 8;
    const unsigned char* src = bm.data;
    // Each bitmap byte straddles two destination bytes; the right one is carried to the next step
    // so that a byte is stored only once its last bits are placed.
    for (int r = 0; r < rows; ++r, d += BYTES_PER_ROW, src += bm.bytesPerRow) {
        // hi starts as the first destination byte; after each step it holds the partly written
        // byte carried over.
        unsigned short hi = image[d];
        int j = 0;
        for (; j < split.fullBytes; ++j) {
            const unsigned short word = static_cast<unsigned short>((hi << 8) | image[d + j + 1]);
            const unsigned short result = f(word, static_cast<unsigned short>(src[j] << shift), fullMask);
            image[d + j] = static_cast<unsigned char>(result >> 8);
            hi = result & 0xFF;
        }
        // The last pair is stored whole. When the visible pixels end in byte 19 of a row, the
        // second byte is the next row's first byte, or spare byte 3200 after row 159. Clipping
        // keeps pixels within column 159, so that byte's mask bits are zero and every raster
        // function gives it back unchanged.
        const unsigned short word = static_cast<unsigned short>((hi << 8) | image[d + j + 1]);
        const unsigned short result = f(word, static_cast<unsigned short>(src[j] << shift), lastMask);
        image[d + j] = static_cast<unsigned char>(result >> 8);
        image[d + j + 1] = static_cast<unsigned char>(result & 0xFF);
    }
}

// An empty or inverted rect passes these checks, but its clipped bottom or right does not exceed
// top or left, so fillAbsolute refuses it.
void LcdImage::fill(irect rect, unsigned char pattern, irect win, int mode)
{
    // Offsets are added in 64 bits: a huge offset must not wrap round into the window.
    if (!validWindow(win) || rect.top < 0 || qint64(win.top) + rect.top >= win.bottom || rect.left < 0 ||
        qint64(win.left) + rect.left >= win.right) {
        DPRINTF(LogLevel::ALL,
                ": rect/win PARAM ERROR: rect t/l/b/r = %d/%d/%d/%d  win t/l/b/r =  %d/%d/%d/%d\n",
                rect.top, rect.left, rect.bottom, rect.right, win.top, win.left, win.bottom, win.right);
        return;
    }
    // The far edges are clipped to the window; clipped, they lie between INT_MIN and the window.
    fillAbsolute({win.top + rect.top, win.left + rect.left,
                  int(std::min<qint64>(qint64(win.top) + rect.bottom, win.bottom)),
                  int(std::min<qint64>(qint64(win.left) + rect.right, win.right))},
                 pattern, mode);
}

void LcdImage::fillAbsolute(irect r, unsigned char pattern, int mode)
{
    if (!validWindow(r)) {
        DPRINTF(LogLevel::ALL, ": win PARAM ERROR: top/left/bottom/right =  %d/%d/%d/%d\n", r.top,
                r.left, r.bottom, r.right);
        return;
    }
    const RasterFunction f = rasterFunction(mode);
    // Worked: left 5, right 20 starts at byte column 0 with mask 0x07 and span 20. The loop covers
    // columns 5 to 7 and then 8 to 15, leaving span 4, and the last mask 0xFF & ~0x0F = 0xF0
    // covers columns 16 to 19.
    int column = r.left / 8;
    unsigned char mask = 0xFF >> (r.left % 8);
    int span = (r.right - r.left) + r.left % 8;
    // Works down all rows one byte column at a time, applying the same pattern byte on every row.
    auto applyColumn = [&](unsigned char columnMask) {
        for (int row = r.top; row < r.bottom; ++row) {
            unsigned char& byte = image[row * BYTES_PER_ROW + column];
            byte = static_cast<unsigned char>(f(byte, pattern, columnMask));
        }
    };
    while (span > 8) {
        applyColumn(mask);
        ++column;
        mask = 0xFF;
        span -= 8;
    }
    // For a rect within one byte, left 2 and right 5 give span 5 and mask 0x3F & ~0x07 = 0x38,
    // which is columns 2 to 4; a span of 8 leaves the mask whole.
    applyColumn(static_cast<unsigned char>(mask & ~(0xFF >> span)));
}

void LcdImage::dumpToConsole(const char* title) const
{
    // Returns early so the 160 text lines are not built when this log level is off.
    if (!Log::Instance()->enabled(LogLevel::ALL))
        return;
    DPRINTF(LogLevel::ALL, ": %s\n", title);
    // One line per row, so the picture stays readable between the debug stamps.
    char line[WIDTH + 1];
    for (int row = 0; row < HEIGHT; ++row) {
        for (int column = 0; column < WIDTH; ++column)
            line[column] = (image[row * BYTES_PER_ROW + column / 8] & (0x80 >> (column % 8))) ? 'X' : '.';
        line[WIDTH] = '\0';
        DPRINTF(LogLevel::ALL, "%s\n", line);
    }
}

void LcdImage::dumpToFile(QFile* file) const
{
    // Format_Mono packs the most significant bit first, the same order as the plane, and colour 0
    // white with 1 black keeps set bits black.
    QImage picture(WIDTH, HEIGHT, QImage::Format_Mono);
    picture.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    // Copying row by row through scanLine keeps the copy independent of QImage's line stride.
    for (int row = 0; row < HEIGHT; ++row)
        std::memcpy(picture.scanLine(row), image + row * BYTES_PER_ROW, BYTES_PER_ROW);
    if (!file->isOpen())
        file->open(QIODevice::WriteOnly);
    QImageWriter writer(file, "png");
    // A failed write is only logged; the caller is not told.
    if (!writer.write(picture))
        DPRINTF(LogLevel::ALL, ": %s\n", CSTR(writer.errorString()));
}
