// One 1-bit 160 x 160 plane of the LCD in memory, with its raster writers and band comparison.
#pragma once

#include "machine/fonts/Bitmap.h"

class QFile;

// A point: column offset x, row offset y.
struct ipoint {
    int x;
    int y;
};

// A rectangle; bottom and right are exclusive.
struct irect {
    int top;
    int left;
    int bottom;
    int right;
};

// Pixel (row, column) is bit 0x80 >> (column % 8) of byte row * 20 + column / 8; a set bit is
// black. The plane may be linked to a shadow (not owned) that holds what the LCD board was last
// sent; the driver compares 8-row bands against it and copies the plane into it after sending.
// Bad parameters are reported as debug prints and change nothing.
class LcdImage {
public:
    static constexpr int WIDTH = 160;
    static constexpr int HEIGHT = 160;
    static constexpr int BYTES_PER_ROW = 20;
    static constexpr int PIXEL_BYTES = HEIGHT * BYTES_PER_ROW;
    // Four spare bytes follow the pixels; the unaligned writer may rewrite the first unchanged.
    static constexpr int IMAGE_BYTES = PIXEL_BYTES + 4;

    // A raster function: the new destination from destination, source and mask; bits where the
    // mask is 0 come back unchanged.
    using RasterFunction = unsigned short (*)(unsigned short dst, unsigned short src, unsigned short mask);

    explicit LcdImage(LcdImage* shadow);
    LcdImage(LcdImage* shadow, const LcdImage* source);
    // Copies take the pixels, never the shadow link: a copy has none, an assigned image keeps its own.
    LcdImage(const LcdImage& other);
    LcdImage& operator=(const LcdImage& other);
    ~LcdImage();

    unsigned char* getImage() { return image; }
    const unsigned char* getImage() const { return image; }

    void clear();
    void updateShadow();
    // Copies rows row .. row + nrows - 1 into the shadow, when one is linked: what the driver
    // does for each band the board was actually sent.
    void updateShadowRows(int row, int nrows);
    // Whether rows row .. row + nrows - 1 differ from the shadow; false without a shadow.
    bool imageIsChanged(int row, int nrows) const;

    int getPixel(int row, int column) const;
    void setPixel(int row, int column, unsigned char value);

    // Draws bm with its top-left pixel at window row pt.y, column pt.x; clipped at the window's
    // right and bottom, refused when the point lies outside the window. Mode 1 SOURCE,
    // 2 SOURCE_INVERT, anything else OR.
    void writeBitmap(ipoint pt, bitmap bm, irect win, int mode);
    void writeAligned(ipoint pt, bitmap bm, irect win, RasterFunction f);
    void writeUnaligned(ipoint pt, bitmap bm, irect win, RasterFunction f);

    // Fills a window-relative rectangle with a byte pattern aligned to absolute byte columns.
    void fill(irect rect, unsigned char pattern, irect win, int mode);
    void fillAbsolute(irect r, unsigned char pattern, int mode);

    static unsigned short fOR(unsigned short dst, unsigned short src, unsigned short mask);
    static unsigned short fSOURCE(unsigned short dst, unsigned short src, unsigned short mask);
    static unsigned short fSOURCE_INVERT(unsigned short dst, unsigned short src, unsigned short mask);

    void dumpToConsole(const char* title) const;
    // Writes the plane as a 160 x 160 PNG (black on white); opens the file when it is not open.
    void dumpToFile(QFile* file) const;

private:
    static RasterFunction rasterFunction(int mode);
    static bool validWindow(irect win);

    unsigned char image[IMAGE_BYTES];
    LcdImage* shadow;
};
