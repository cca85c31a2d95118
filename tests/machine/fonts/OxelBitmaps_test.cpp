// The four fixed pictures: their sizes, row lengths and that each holds a picture; the run-button
// pictures are even on every side.
#include "machine/fonts/MediumProFont.h"
#include "machine/fonts/OxelBitmaps.h"

#include <gtest/gtest.h>

namespace {

TEST(OxelBitmaps, SizesAndContent)
{
    struct Case {
        const char* name;
        const bitmap& picture;
        int width;
        int height;
        int bytesPerRow;
    };
    const Case cases[] = {
        {"OxelButton", OxelBitmaps::OxelButton, 64, 37, 8},
        {"Exclamation", OxelBitmaps::Exclamation, 72, 52, 9},
        {"OxelLogo", OxelBitmaps::OxelLogo, 160, 39, 20},
        {"OxelLogoTM", OxelBitmaps::OxelLogoTM, 16, 39, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.picture.width, c.width) << c.name;
        EXPECT_EQ(c.picture.height, c.height) << c.name;
        EXPECT_EQ(c.picture.bytesPerRow, c.bytesPerRow) << c.name;
        ASSERT_NE(c.picture.data, nullptr) << c.name;
        int black = 0;
        for (int i = 0; i < c.height * c.bytesPerRow; ++i)
            black += __builtin_popcount(c.picture.data[i]);
        const int pixels = c.width * c.height;
        EXPECT_GT(black, pixels / 50) << c.name;
        EXPECT_LT(black, pixels) << c.name;
    }
}

bool black(const bitmap& picture, int x, int y)
{
    return picture.data[y * picture.bytesPerRow + x / 8] & (0x80 >> (x % 8));
}

// The pixels of a frame `bandX` columns and `bandY` rows wide along the edges, where the word
// inside does not reach, mirror each other left to right and top to bottom.
void expectEvenFrame(const char* name, const bitmap& picture, int bandX, int bandY)
{
    const int w = picture.width;
    const int h = picture.height;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (x >= bandX && x < w - bandX && y >= bandY && y < h - bandY)
                continue;
            EXPECT_EQ(black(picture, x, y), black(picture, w - 1 - x, y)) << name << " column " << x << " row " << y;
            EXPECT_EQ(black(picture, x, y), black(picture, x, h - 1 - y)) << name << " column " << x << " row " << y;
        }
}

TEST(OxelBitmaps, RunButtonPicturesAreEvenOnEverySide)
{
    const glyph* run = MediumProFont().getGlyph("\xce\x98", 2);  // the run-button symbol glyph
    ASSERT_EQ(run->width, 32);
    expectEvenFrame("SMALLOXEL", {run->bits, run->width, run->height, run->bytesPerRow()}, 4, 5);
    expectEvenFrame("OxelButton", OxelBitmaps::OxelButton, 8, 10);
}

}  // namespace
