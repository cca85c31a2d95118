// Raster writers, fills, pixels, copies and band comparison of the LCD image plane.
#include "machine/DebugPrintCapture.h"
#include "machine/lcd/LcdImage.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <climits>

#include <cstring>
#include <random>
#include <vector>

namespace {

// The whole 160 by 160 screen as top, left, bottom, right; bottom and right are exclusive, as the
// loops of the pixel models below show.
constexpr irect FULL = {0, 0, 160, 160};

// Pixel-by-pixel model of a bitmap write, the behaviour the byte-wise writers must match.
void referenceWrite(LcdImage& img, ipoint pt, const bitmap& bm, irect win, int mode)
{
    // The point is relative to the window, with pt.x a column and pt.y a row. The model clips only
    // at the window's bottom and right edges, so the window is expected to lie inside the screen.
    const int y0 = win.top + pt.y;
    const int x0 = win.left + pt.x;
    for (int r = 0; r < bm.height && y0 + r < win.bottom; ++r)
        for (int c = 0; c < bm.width && x0 + c < win.right; ++c) {
            // Bitmap rows are read most significant bit first. Column 10 of row r is in byte r *
            // bytesPerRow + 1, under mask 0x20.
            const bool src = bm.data[r * bm.bytesPerRow + c / 8] & (0x80 >> (c % 8));
            const bool dst = img.getPixel(y0 + r, x0 + c);
            // Mode 1 copies the source and mode 2 writes it inverted. Any other mode ORs it onto
            // the destination, so a white source bit leaves a black pixel black.
            const bool out = mode == 1 ? src : mode == 2 ? !src : (dst || src);
            img.setPixel(y0 + r, x0 + c, out);
        }
}

// Pixel-by-pixel model of a fill: the pattern bit of each absolute column.
void referenceFill(LcdImage& img, irect r, unsigned char pattern, int mode)
{
    for (int row = r.top; row < r.bottom; ++row)
        for (int col = r.left; col < r.right; ++col) {
            // The pattern bit comes from the absolute column, not from the column within the
            // rectangle. Column 11 uses mask 0x80 >> 3 = 0x10 wherever the rectangle starts.
            const bool src = pattern & (0x80 >> (col % 8));
            const bool dst = img.getPixel(row, col);
            img.setPixel(row, col, mode == 1 ? src : mode == 2 ? !src : (dst || src));
        }
}

// Every byte is randomised, spare bytes past PIXEL_BYTES too, so a writer that touches them shows
// up as a mismatch.
void randomise(LcdImage& img, std::mt19937& rng)
{
    for (int i = 0; i < LcdImage::IMAGE_BYTES; ++i)
        img.getImage()[i] = static_cast<unsigned char>(rng());
}

// Compares the whole image, spare bytes included.
bool sameBytes(const LcdImage& a, const LcdImage& b)
{
    return std::memcmp(a.getImage(), b.getImage(), LcdImage::IMAGE_BYTES) == 0;
}

// Bytes per row round the width up to whole bytes: a width of 10 gives 2.
bitmap bitmapOf(const std::vector<unsigned char>& data, int width, int height)
{
    return {data.data(), width, height, (width + 7) / 8};
}

TEST(RasterFunctions, ResultsAndMaskedBitsUnchanged)
{
    struct Case {
        LcdImage::RasterFunction f;
        unsigned short expected;
    };
    // destination 0xF0F0, source 0x3C3C, mask 0x0FF0
    const Case cases[] = {
        {LcdImage::fOR, 0xFCF0},
        {LcdImage::fSOURCE, 0xFC30},
        {LcdImage::fSOURCE_INVERT, 0xF3C0},
    };
    // Worked through for fSOURCE: (0xF0F0 & ~0x0FF0) = 0xF000, and 0x3C3C & 0x0FF0 = 0x0C30, which
    // OR to 0xFC30. fOR ORs the masked source onto the whole destination, and fSOURCE_INVERT puts
    // in ~source & mask = 0x03C0.
    for (const Case& c : cases)
        EXPECT_EQ(c.f(0xF0F0, 0x3C3C, 0x0FF0), c.expected);
}

TEST(WriteBitmap, MatchesThePixelModelForEveryAlignmentModeAndClip)
{
    std::mt19937 rng(1234);
    for (int trial = 0; trial < 3000; ++trial) {
        irect win;
        // Top and left fall in 0..149. Bottom and right fall between one past them and 160, so the
        // window is never empty and never leaves the screen.
        win.top = int(rng() % 150);
        win.left = int(rng() % 150);
        win.bottom = win.top + 1 + int(rng() % (160 - win.top));
        win.right = win.left + 1 + int(rng() % (160 - win.left));
        // The point always lies inside the window, though the bitmap may run past its right or
        // bottom edge.
        const ipoint pt{int(rng() % (win.right - win.left)), int(rng() % (win.bottom - win.top))};
        const int width = 1 + int(rng() % 40);
        const int height = 1 + int(rng() % 30);
        std::vector<unsigned char> data(size_t((width + 7) / 8 * height));
        for (auto& b : data)
            b = static_cast<unsigned char>(rng());
        // Stored rows keep the bits beyond the width clear.
        for (int r = 0; r < height; ++r)
            data[size_t(r * ((width + 7) / 8) + (width - 1) / 8)] &= static_cast<unsigned char>(0xFF << (7 - (width - 1) % 8));
        const int mode = int(rng() % 4);  // 3 behaves as OR
        LcdImage actual(nullptr);
        randomise(actual, rng);
        // The model starts from the same random bytes as the writer under test.
        LcdImage expected(actual);
        actual.writeBitmap(pt, bitmapOf(data, width, height), win, mode);
        referenceWrite(expected, pt, bitmapOf(data, width, height), win, mode);
        // Stops at the first mismatch, printing the window, point, size and mode needed to replay
        // that trial.
        ASSERT_TRUE(sameBytes(actual, expected))
            << "trial " << trial << " win " << win.top << "/" << win.left << "/" << win.bottom << "/"
            << win.right << " pt " << pt.x << "," << pt.y << " size " << width << "x" << height << " mode " << mode;
    }
}

TEST(WriteBitmap, ClipsAtTheRightAndBottomEdges)
{
    // 10 x 4 black bitmap at column 155, row 158 of the full screen: 5 columns and 2 rows drawn.
    const std::vector<unsigned char> black(8, 0xFF);
    {
        const bitmap bm = bitmapOf(black, 10, 4);
        LcdImage img(nullptr);
        img.writeBitmap({155, 158}, bm, FULL, 0);
        int count = 0;
        for (int row = 0; row < 160; ++row)
            for (int col = 0; col < 160; ++col)
                count += img.getPixel(row, col);
        EXPECT_EQ(count, 10);
        EXPECT_EQ(img.getPixel(158, 155), 1);
        EXPECT_EQ(img.getPixel(159, 159), 1);
        // Clipping must not spill the cut-off columns or rows into the spare bytes after the
        // pixels.
        for (int i = LcdImage::PIXEL_BYTES; i < LcdImage::IMAGE_BYTES; ++i)
            EXPECT_EQ(img.getImage()[i], 0) << "spare byte " << i;
    }
}

TEST(WriteBitmap, UnalignedWriteEndingAtTheLastPixelLeavesEverythingElse)
{
    std::mt19937 rng(7);
    LcdImage img(nullptr);
    randomise(img, rng);
    const LcdImage before(img);
    const std::vector<unsigned char> bits{0xA8};  // 5 pixels: X.X.X
    // Mode 1 copies, so the clear bits of 0xA8 write white at columns 156 and 158 of the last row.
    img.writeBitmap({155, 159}, bitmapOf(bits, 5, 1), FULL, 1);
    for (int row = 0; row < 160; ++row)
        for (int col = 0; col < 160; ++col) {
            const bool inBitmap = row == 159 && col >= 155;
            const int expected = inBitmap ? ((col - 155) % 2 == 0) : before.getPixel(row, col);
            EXPECT_EQ(img.getPixel(row, col), expected) << row << "," << col;
        }
    // The first four bytes after the pixels must still match, even though the write ends at the
    // very last pixel byte.
    EXPECT_EQ(std::memcmp(img.getImage() + LcdImage::PIXEL_BYTES, before.getImage() + LcdImage::PIXEL_BYTES, 4), 0);
}

TEST(WriteBitmap, CopyModeWritesWhitePixelsAndOrModeKeepsBlack)
{
    const std::vector<unsigned char> checker{0xAA, 0x55};
    for (int mode : {0, 1, 2}) {
        LcdImage img(nullptr);
        // The plane starts all black, so only the copy modes can make a pixel white.
        img.fillAbsolute(FULL, 0xFF, 1);
        img.writeBitmap({13, 20}, bitmapOf(checker, 8, 2), FULL, mode);
        // In 0xAA, column 13 is the set bit 0x80 and column 14 the clear bit 0x40. OR keeps both
        // black, copy whitens 14, and invert whitens 13.
        const int expected[3][2] = {{1, 1}, {1, 0}, {0, 1}};  // pixel (20,13) is set, (20,14) clear
        EXPECT_EQ(img.getPixel(20, 13), expected[mode][0]) << "mode " << mode;
        EXPECT_EQ(img.getPixel(20, 14), expected[mode][1]) << "mode " << mode;
        // Column 21 is just right of the 8-wide bitmap that starts at column 13.
        EXPECT_EQ(img.getPixel(20, 21), 1) << "outside the bitmap, mode " << mode;
    }
}

TEST(WriteBitmap, RefusesBadPointsWindowsAndBitmaps)
{
    const std::vector<unsigned char> black(4, 0xFF);
    struct Case {
        ipoint pt;
        bitmap bm;
        irect win;
        const char* message;
    };
    // The messages print the point as top/left, that is y then x. The cases are: a point on the
    // window's right or bottom edge, a negative offset, a window taller than the screen, an empty
    // window, a null bitmap, a zero width or height, and a negative row length.
    const Case cases[] = {
        {{20, 0}, bitmapOf(black, 8, 4), {0, 0, 160, 20}, ": pt/win PARAM ERROR: top/left = 0/20  win t/l/b/r =  0/0/160/20"},
        {{0, 10}, bitmapOf(black, 8, 4), {50, 0, 60, 160}, ": pt/win PARAM ERROR: top/left = 10/0"},
        {{-1, 0}, bitmapOf(black, 8, 4), FULL, ": pt/win PARAM ERROR"},
        {{0, 0}, bitmapOf(black, 8, 4), {0, 0, 161, 160}, ": pt/win PARAM ERROR"},
        {{0, 0}, bitmapOf(black, 8, 4), {10, 0, 10, 160}, ": pt/win PARAM ERROR"},
        {{0, 0}, {nullptr, 8, 4, 1}, FULL, ": bitmap PARAM ERROR: bitmap/width/height/offset  = 0x0/8/4/1"},
        {{0, 0}, {black.data(), 0, 4, 1}, FULL, ": bitmap PARAM ERROR"},
        {{0, 0}, {black.data(), 8, 0, 1}, FULL, ": bitmap PARAM ERROR"},
        {{0, 0}, {black.data(), 8, 4, -1}, FULL, ": bitmap PARAM ERROR"},
        // Offsets whose sum with the window's edge does not fit an int.
        {{0, INT_MAX}, bitmapOf(black, 8, 4), {1, 0, 160, 160}, ": pt/win PARAM ERROR: top/left = 2147483647/0"},
        {{INT_MAX, 0}, bitmapOf(black, 8, 4), {0, 8, 160, 160}, ": pt/win PARAM ERROR: top/left = 0/2147483647"},
    };
    for (const Case& c : cases) {
        LcdImage img(nullptr);
        // Collects what the writer prints, so the refusal message can be checked.
        DebugPrintCapture prints;
        img.writeBitmap(c.pt, c.bm, c.win, 1);
        const QString text = prints.take();
        EXPECT_TRUE(text.contains(QString::fromLatin1(c.message))) << text.toStdString();
        // A refused write leaves the image exactly as blank as a new one.
        EXPECT_TRUE(sameBytes(img, LcdImage(nullptr))) << c.message;
    }
}

TEST(Fill, MatchesThePixelModel)
{
    std::mt19937 rng(99);
    for (int trial = 0; trial < 2000; ++trial) {
        irect r;
        // Rectangles are never empty and stay on the screen; modes cover copy, invert and OR.
        r.top = int(rng() % 160);
        r.left = int(rng() % 160);
        r.bottom = r.top + 1 + int(rng() % (160 - r.top));
        r.right = r.left + 1 + int(rng() % (160 - r.left));
        const auto pattern = static_cast<unsigned char>(rng());
        const int mode = int(rng() % 3);
        LcdImage actual(nullptr);
        randomise(actual, rng);
        LcdImage expected(actual);
        actual.fillAbsolute(r, pattern, mode);
        referenceFill(expected, r, pattern, mode);
        ASSERT_TRUE(sameBytes(actual, expected)) << "trial " << trial << " rect " << r.top << "/" << r.left
                                                 << "/" << r.bottom << "/" << r.right;
    }
}

TEST(Fill, EdgeCases)
{
    LcdImage img(nullptr);
    // Row 0, columns 3 to 5, land in byte 0 under masks 0x10, 0x08 and 0x04, which make 0x1C.
    img.fillAbsolute({0, 3, 1, 6}, 0xFF, 1);
    EXPECT_EQ(img.getImage()[0], 0x1C);
    // Every other byte, spare ones included, stays zero.
    EXPECT_TRUE(std::all_of(img.getImage() + 1, img.getImage() + LcdImage::IMAGE_BYTES, [](unsigned char b) { return b == 0; }));

    // A window-relative rectangle reaching below the window stops at the window's last row.
    LcdImage clipped(nullptr);
    clipped.fill({2, 4, 100, 12}, 0xFF, {40, 8, 50, 30}, 1);
    LcdImage expected(nullptr);
    // The rectangle {2, 4, 100, 12} in the window {40, 8, 50, 30} starts at row 42 and column 12.
    // Its right edge becomes 8 + 12 = 20, and its bottom is cut from 140 to the window's 50.
    referenceFill(expected, {42, 12, 50, 20}, 0xFF, 1);
    EXPECT_TRUE(sameBytes(clipped, expected));

    // Far edges too large to add to the window's edge are clipped like any other.
    LcdImage huge(nullptr);
    huge.fill({2, 4, INT_MAX, INT_MAX}, 0xFF, {40, 8, 50, 30}, 1);
    LcdImage hugeExpected(nullptr);
    // The INT_MAX edges are cut to the window's bottom 50 and right 30.
    referenceFill(hugeExpected, {42, 12, 50, 30}, 0xFF, 1);
    EXPECT_TRUE(sameBytes(huge, hugeExpected));

    // Stripes stay on the even absolute columns wherever the rectangle starts.
    LcdImage stripes(nullptr);
    // 0xAA has the bits of the even columns of each byte set. Starting at column 3 does not shift
    // the pattern.
    stripes.fill({0, 3, 1, 10}, 0xAA, {0, 0, 160, 160}, 1);
    for (int col = 0; col < 16; ++col)
        EXPECT_EQ(stripes.getPixel(0, col), col >= 3 && col < 10 && col % 2 == 0) << col;
}

TEST(Fill, RefusesRectanglesOutsideTheWindowAndEmptyOnes)
{
    struct Case {
        irect rect;
        irect win;
        const char* message;
    };
    // An empty or inverted rectangle gets the "win PARAM ERROR" message; a rectangle beyond the
    // window gets "rect/win". The last two cases' offsets plus the window's edge would overflow an
    // int.
    const Case cases[] = {
        {{10, 0, 20, 5}, {0, 0, 10, 160}, ": rect/win PARAM ERROR: rect t/l/b/r = 10/0/20/5  win t/l/b/r =  0/0/10/160"},
        {{0, -1, 5, 5}, FULL, ": rect/win PARAM ERROR"},
        {{0, 0, 5, 5}, {0, 0, 0, 160}, ": rect/win PARAM ERROR"},
        {{5, 0, 5, 10}, FULL, ": win PARAM ERROR: top/left/bottom/right =  5/0/5/10"},
        {{0, 7, 5, 3}, FULL, ": win PARAM ERROR: top/left/bottom/right =  0/7/5/3"},
        // Offsets whose sum with the window's edge does not fit an int.
        {{INT_MAX, 0, INT_MAX, 5}, {1, 0, 160, 160}, ": rect/win PARAM ERROR: rect t/l/b/r = 2147483647/0"},
        {{0, INT_MAX, 5, INT_MAX}, {0, 8, 160, 160}, ": rect/win PARAM ERROR: rect t/l/b/r = 0/2147483647"},
    };
    for (const Case& c : cases) {
        LcdImage img(nullptr);
        DebugPrintCapture prints;
        img.fill(c.rect, 0xFF, c.win, 1);
        const QString text = prints.take();
        EXPECT_TRUE(text.contains(QString::fromLatin1(c.message))) << text.toStdString();
        // A refused fill leaves the image blank.
        EXPECT_TRUE(sameBytes(img, LcdImage(nullptr))) << c.message;
    }
}

TEST(Pixels, SetGetAndOutOfRange)
{
    LcdImage img(nullptr);
    // A row holds 20 bytes. Column 13 is byte 1 of row 5, under mask 0x80 >> 5 = 0x04.
    img.setPixel(5, 13, 3);  // bit 0 set: black
    EXPECT_EQ(img.getImage()[5 * 20 + 1], 0x04);
    EXPECT_EQ(img.getPixel(5, 13), 1);
    img.setPixel(5, 13, 2);  // bit 0 clear: white
    EXPECT_EQ(img.getPixel(5, 13), 0);

    for (auto [row, col] : {std::pair{-1, 0}, {160, 0}, {0, -1}, {0, 160}}) {
        DebugPrintCapture prints;
        // Out-of-range pixels read as white. The get and the set each print one error, which gives
        // the count of 2.
        EXPECT_EQ(img.getPixel(row, col), 0);
        img.setPixel(row, col, 1);
        const QString expected = QStringLiteral(": PARAM ERROR: row/column =  %1/%2").arg(row).arg(col);
        EXPECT_EQ(prints.take().count(expected), 2);
    }
    // The refused set wrote nothing.
    EXPECT_TRUE(sameBytes(img, LcdImage(nullptr)));
}

TEST(Bands, DifferenceFindsExactlyTheChangedBands)
{
    LcdImage shadow(nullptr);
    LcdImage plane(&shadow);
    // A new plane and its new shadow are both blank, so no band differs.
    for (int band = 0; band < 20; ++band)
        EXPECT_FALSE(plane.imageIsChanged(band * 8, 8));
    // Row 17 is in band 17 / 8 = 2, and row 152 is in band 19.
    plane.setPixel(17, 159, 1);   // band 2
    plane.setPixel(152, 0, 1);    // band 19
    const std::vector<unsigned char> bits{0xFF, 0xFF};
    // The point {4, 7} is column 4, row 7. The two rows it writes, 7 and 8, straddle bands 0 and
    // 1.
    plane.writeBitmap({4, 7}, bitmapOf(bits, 8, 2), FULL, 0);  // rows 7 and 8: bands 0 and 1
    std::vector<int> changed;
    for (int band = 0; band < 20; ++band)
        if (plane.imageIsChanged(band * 8, 8))
            changed.push_back(band);
    EXPECT_EQ(changed, (std::vector<int>{0, 1, 2, 19}));
    // Spare bytes are copied but never compared.
    plane.getImage()[LcdImage::PIXEL_BYTES + 1] = 0x5A;
    // updateShadow copies the whole image, spare bytes too, while imageIsChanged compares only
    // pixel rows.
    plane.updateShadow();
    EXPECT_EQ(shadow.getImage()[LcdImage::PIXEL_BYTES + 1], 0x5A);
    for (int band = 0; band < 20; ++band)
        EXPECT_FALSE(plane.imageIsChanged(band * 8, 8));
    plane.getImage()[LcdImage::PIXEL_BYTES] = 0x01;
    // A changed spare byte is not seen as a change, not even in the last band.
    EXPECT_FALSE(plane.imageIsChanged(152, 8));
}

TEST(Bands, RowRangeLimits)
{
    LcdImage shadow(nullptr);
    LcdImage plane(&shadow);
    plane.fillAbsolute(FULL, 0xFF, 1);
    EXPECT_TRUE(plane.imageIsChanged(152, 8));
    // An empty row range never counts as changed.
    EXPECT_FALSE(plane.imageIsChanged(0, 0));
    // Each range runs past row 160, is negative, or would overflow when row and nrows are added.
    // Each is refused, prints its values and reports no change.
    for (auto [row, nrows] : {std::pair{153, 8}, {-1, 8}, {0, -8}, {1, INT_MAX}, {INT_MAX, 1}}) {
        DebugPrintCapture prints;
        EXPECT_FALSE(plane.imageIsChanged(row, nrows));
        EXPECT_TRUE(prints.take().contains(QStringLiteral(": PARAM ERROR: row/nrows =  %1/%2").arg(row).arg(nrows)));
    }
}

TEST(Bands, UpdatingSomeRowsCopiesExactlyThoseRows)
{
    LcdImage shadow(nullptr);
    LcdImage plane(&shadow);
    plane.fillAbsolute(FULL, 0xFF, 1);
    // Only rows 8 to 15 reach the shadow, as column 80 of every row shows.
    plane.updateShadowRows(8, 8);
    for (int row = 0; row < 160; ++row)
        EXPECT_EQ(shadow.getPixel(row, 80), row >= 8 && row < 16) << row;
    EXPECT_FALSE(plane.imageIsChanged(8, 8));
    EXPECT_TRUE(plane.imageIsChanged(0, 8));
    EXPECT_TRUE(plane.imageIsChanged(16, 8));
    plane.updateShadowRows(152, 8);
    EXPECT_FALSE(plane.imageIsChanged(152, 8));
    for (auto [row, nrows] : {std::pair{153, 8}, {-1, 8}, {0, -8}}) {
        DebugPrintCapture prints;
        plane.updateShadowRows(row, nrows);
        EXPECT_TRUE(prints.take().contains(QStringLiteral(": PARAM ERROR: row/nrows =  %1/%2").arg(row).arg(nrows)));
    }
    // Refused ranges copied nothing, so band 0 still differs.
    EXPECT_TRUE(plane.imageIsChanged(0, 8));
    LcdImage alone(nullptr);
    // Without a shadow there is nothing to copy into; the call must simply return.
    alone.updateShadowRows(0, 160);  // no shadow: nothing to copy into
}

TEST(Bands, WithoutShadowNothingChangesAndNothingIsCopied)
{
    LcdImage plane(nullptr);
    plane.fillAbsolute(FULL, 0xFF, 1);
    // With no shadow to compare against, the plane reports no change even when all black.
    EXPECT_FALSE(plane.imageIsChanged(0, 160));
    plane.updateShadow();
    EXPECT_EQ(plane.getPixel(0, 0), 1);
}

TEST(Copies, TakeThePixelsButNeverTheShadowLink)
{
    LcdImage shadowA(nullptr);
    LcdImage shadowB(nullptr);
    LcdImage a(&shadowA);
    a.setPixel(1, 1, 1);
    a.getImage()[LcdImage::IMAGE_BYTES - 1] = 0x77;

    // The copy takes every byte, up to the spare byte 0x77 at the end, but not the shadow link.
    const LcdImage copy(a);
    EXPECT_TRUE(sameBytes(copy, a));
    EXPECT_FALSE(copy.imageIsChanged(0, 160));  // no shadow

    LcdImage b(&shadowB);
    // Assignment copies the bytes, while b keeps its own shadow.
    b = a;
    EXPECT_TRUE(sameBytes(b, a));
    b.updateShadow();
    EXPECT_TRUE(sameBytes(shadowB, a));        // b kept its own shadow
    EXPECT_TRUE(sameBytes(shadowA, LcdImage(nullptr)));

    // Takes the pixels of a but links to the shadow passed in; shadowA is still blank, so band 0
    // differs.
    const LcdImage fromSource(&shadowA, &a);
    EXPECT_TRUE(sameBytes(fromSource, a));
    EXPECT_TRUE(fromSource.imageIsChanged(0, 8));  // linked to shadowA, which is still white

    a.clear();
    EXPECT_TRUE(sameBytes(a, LcdImage(nullptr)));
}

TEST(Dumps, PngHoldsThePlaneBlackOnWhite)
{
    LcdImage img(nullptr);
    img.setPixel(0, 0, 1);
    img.setPixel(159, 159, 1);
    img.fillAbsolute({10, 20, 12, 29}, 0xFF, 1);
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("plane.png")));
    // Dark pixels in the PNG stand for set pixels, and light ones for clear pixels.
    img.dumpToFile(&file);
    file.close();
    QImage png(file.fileName());
    ASSERT_EQ(png.size(), QSize(160, 160));
    for (int row = 0; row < 160; ++row)
        for (int col = 0; col < 160; ++col)
            ASSERT_EQ(qGray(png.pixel(col, row)) < 128, img.getPixel(row, col) == 1) << row << "," << col;
}

TEST(Dumps, ConsolePictureHasOneLinePerRow)
{
    LcdImage img(nullptr);
    img.setPixel(2, 1, 1);
    DebugPrintCapture prints;
    img.dumpToConsole("title");
    const QStringList lines = prints.take().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // One title line plus one line for each of the 160 rows.
    ASSERT_EQ(lines.size(), 161);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(": title")));
    EXPECT_TRUE(lines[3].endsWith(QStringLiteral(".X") + QString(158, QLatin1Char('.'))));
    EXPECT_TRUE(lines[1].endsWith(QString(160, QLatin1Char('.'))));
}

}  // namespace
