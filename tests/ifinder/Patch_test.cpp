// Tests of patches: area of the mean, rectangles past the image, deviations.
#include "ifinder/Patch.h"

#include "ifinder/Image.h"
#include "ifinder/ImageEnvironment.h"
#include "ifinder/RawImage.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

// A 1100 x 140 gr image of one colour: red 1000, green 1500, blue 500 (no stretch).
class PatchOnUniformImage : public ::testing::Test {
protected:
    // Builds a gr mosaic in which sites with matching row and column parity hold green 1500, and
    // the other sites hold red 1000 on even rows and blue 500 on odd rows. The "inside" case
    // expects every channel mean to equal these values.
    void SetUp() override
    {
        ImageEnvironment env;
        RawImage frame(1100, 140, 0, 0, env);
        for (int r = 0; r < 140; ++r)
            for (int c = 0; c < 1100; ++c)
                frame.append(r % 2 == c % 2 ? 1500 : (r % 2 == 0 ? 1000 : 500));
        frame.setBayer(RawImage::gr);
        ASSERT_EQ(image.put_image(&frame), 1);
    }
    Img::Image image;
};

TEST_F(PatchOnUniformImage, MeansDivideByTheWholeRectangle)
{
    struct Case {
        const char* name;
        int firstRow, firstCol, height, width;
        double fraction;  // of the colour the mean should give
    };
    // The rectangles past the image expect half the colour: columns 1080 to 1119 put 20 of 40
    // columns inside, and rows 120 to 159 put 20 of 40 rows inside. The sum stays divided by the
    // full area. A negative first row or column expects a mean of zero.
    const Case cases[] = {
        {"inside", 65, 1000, 71, 71, 1.0},
        {"past the last column", 10, 1080, 20, 40, 0.5},
        {"past the last row", 120, 10, 40, 10, 0.5},
        {"negative first row", -1, 10, 10, 10, 0.0},
        {"negative first column", 10, -1, 10, 10, 0.0},
    };
    for (const Case& c : cases) {
        double red = -1, green = -1, blue = -1;
        // The typed constructor writes its means straight into the three outputs. Setting them to
        // -1 first makes an unwritten output fail.
        Patch patch(c.firstRow, c.firstCol, c.height, c.width, image, Patch::CLOSURE, red, green, blue);
        EXPECT_NEAR(red, 1000 * c.fraction, 1e-9) << c.name;
        EXPECT_NEAR(green, 1500 * c.fraction, 1e-9) << c.name;
        EXPECT_NEAR(blue, 500 * c.fraction, 1e-9) << c.name;
        EXPECT_EQ(patch.getType(), Patch::CLOSURE);
        EXPECT_EQ(patch.getHeight(), c.height);
        EXPECT_EQ(patch.getWidth(), c.width);
    }

    // A zero-width rectangle still constructs.
    Patch empty(10, 10, 5, 0, image, Patch::FLOAT_TOP);
    EXPECT_TRUE(std::isnan(empty.getMeanR()));  // 0 / 0
}

TEST_F(PatchOnUniformImage, UntypedPatchComputesNothingUntilAsked)
{
    // An untyped patch leaves its means at zero until doIt() runs.
    Patch patch(0, 0, 4, 4, image);
    EXPECT_EQ(patch.getType(), Patch::UNTYPED);
    EXPECT_EQ(patch.getMeanG(), 0);
    patch.doIt();
    EXPECT_NEAR(patch.getMeanG(), 1500, 1e-9);

    double red = -1, green = -1, blue = -1;
    patch.getSd(red, green, blue);
    EXPECT_NEAR(red, 0, 1e-9);
    EXPECT_NEAR(patch.getSdB(), 0, 1e-9);

    // Rows 200 to 203 lie past the 140-row image. Here getSd throws the int 1 rather than counting
    // the outside as zero, as the means do.
    Patch outside(200, 0, 4, 4, image);
    try {
        outside.getSd(red, green, blue);
        ADD_FAILURE() << "no exception";
    } catch (int code) {
        EXPECT_EQ(code, 1);
    }
}

TEST(Patch, DeviationOfAColumnGradient)
{
    // Green sites only carry the gradient: columns 0..3 of rows 0..1 hold 100 + 100 x column.
    ImageEnvironment env;
    RawImage frame(4, 2, 0, 0, env);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 4; ++c)
            frame.append(quint16(100 + 100 * c));
    frame.setBayer(RawImage::gr);
    Img::Image image;
    ASSERT_EQ(image.put_image(&frame), 1);
    double red, green, blue;
    // One row and four columns, so the deviation runs over four green values.
    Patch patch(0, 0, 1, 4, image, Patch::UNTYPED);
    patch.getSd(red, green, blue);
    std::vector<double> greens;
    for (short c = 0; c < 4; ++c)
        greens.push_back(image.getImagePoint(Img::GREEN, 0, c));
    double mean = 0, squares = 0;
    for (double g : greens)
        mean += g / 4;
    for (double g : greens)
        squares += (g - mean) * (g - mean);
    // The expected value is the n − 1 (here 3) sample deviation of the demosaiced greens, read
    // back with getImagePoint rather than taken from the raw 100 to 400.
    EXPECT_NEAR(green, std::sqrt(squares / 3), 1e-9);
    // Guards against both sides being zero, which would pass the comparison above without testing
    // anything.
    EXPECT_GT(green, 0);
}

}  // namespace
