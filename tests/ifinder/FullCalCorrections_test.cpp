// The rotor and camera corrections derived from the label's borders.
#include "FullCalFixture.h"

namespace {

using FullCalCorrections = FullCalFixture;

// The angle is the tilt of the label's vertical midpoint across the width. (25 + 375) / 2 = 200
// against (28 + 378) / 2 = 203 over 278 columns is atan(3 / 278) = 0.61828 degrees. That angle
// truncates to 3 counts. A width of zero or less gives no angle and 0 counts.
TEST_F(FullCalCorrections, EncoderCorrectionFromTheTiltBetweenTheTwoProfiles)
{
    const struct {
        short width;
        short top, bottom, top2, bottom2;
        double angle;
        int counts;
    } cases[] = {
        {278, 25, 375, 25, 375, 0.0, 0},
        {278, 25, 375, 28, 378, 0.61828, 3},
        {278, 25, 375, 20, 370, -1.03039, -5},
        {278, 25, 375, 35, 385, 2.06011, 8},     // limited to 8
        {278, 25, 375, 10, 360, -3.08850, -8},   // and to -8
        {278, 25, 376, 28, 378, 0.61828, 3},     // 200.5 truncates to 200
        {0, 25, 375, 28, 378, 0.0, 0},           // no column distance: no tilt
        {0, 25, 375, 25, 375, 0.0, 0},           // 0 / 0 is not a number
        {-278, 25, 375, 28, 378, 0.0, 0},
    };
    // Each case sets all five inputs, so nothing carries over from the case before.
    for (const auto& c : cases) {
        cal.width = c.width;
        cal.labelTop = c.top;
        cal.labelBottom = c.bottom;
        cal.labelTop2 = c.top2;
        cal.labelBottom2 = c.bottom2;
        EXPECT_EQ(cal.recommendedEncoderCorrection(), c.counts) << c.width << " " << c.top2;
        EXPECT_NEAR(cal.angle, c.angle, 5e-6) << c.width << " " << c.top2;
    }
}

TEST_F(FullCalCorrections, CameraCorrectionsFromTheLabelCentre)
{
    cal.labelLeft = 100;
    cal.labelRight = 737;
    EXPECT_EQ(cal.recommendedCameraColCorrection(), 0);
    cal.labelRight = 739;
    EXPECT_EQ(cal.recommendedCameraColCorrection(), 1);
    // The row correction is the label midpoint's distance from row 200, truncated toward zero. (25
    // + 375) / 2 = 200 gives 0, and (20 + 371) / 2 = 195.5 gives -4.5, truncated to -4.
    cal.labelTop = 25;
    cal.labelBottom = 375;
    EXPECT_EQ(cal.recommendedCameraRowCorrection(), 0);
    cal.labelTop = 20;
    cal.labelBottom = 371;
    EXPECT_EQ(cal.recommendedCameraRowCorrection(), -4);
}

}  // namespace
