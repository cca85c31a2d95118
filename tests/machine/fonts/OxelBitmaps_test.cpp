// The four fixed pictures: their sizes, row lengths and that each holds a picture.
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

}  // namespace
