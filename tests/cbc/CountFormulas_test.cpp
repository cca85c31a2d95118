// Tests of the count's arithmetic at the edges of its ranges.
#include "cbc/CountFormulas.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

using namespace CountFormulas;

namespace {
// One table row: the input, the second argument of the two-argument formulas (0 where the formula
// takes one), and the value the test expects.
struct Case {
    double in;
    double f;
    double expected;
};
}  // namespace

TEST(CountFormulas, FillFactor)
{
    // The test pins three points: 49.76861 maps to exactly 1, 19.05 to infinity, and 0 to a
    // negative factor.
    EXPECT_EQ(fillFactor(49.76861), 1.0);
    EXPECT_TRUE(std::isinf(fillFactor(19.05)));
    EXPECT_LT(fillFactor(0.0), 0.0);
}

TEST(CountFormulas, GranulocyteRows)
{
    // The rows straddle each boundary. 17 and 17.5 switch the slope from 0.085 to 0.095. 50.5
    // switches to 4.6 plus 0.065 per unit above 50. 60.5 takes the 0.1025 row. The row is picked
    // from the input before the factor: 10 with f=2 expects 10·2·2·0.085−0.2 = 3.2, while 40 with
    // f=1 takes the 0.095 row and gives 3.6.
    const Case cases[] = {
        {17, 1, 17 * 0.085 - 0.2},        {17.5, 1, 17.5 * 0.095 - 0.2}, {50, 1, 50 * 0.095 - 0.2},
        {50.5, 1, 0.5 * 0.065 + 4.6},     {60, 1, 10 * 0.065 + 4.6},     {60.5, 1, 60.5 * 0.1025 - 1.25},
        {10, 2, 10 * 2 * 2 * 0.085 - 0.2}, {40, 1, 3.6},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(rawGranulocytes(c.in, c.f), c.expected, 1e-12) << c.in;
}

TEST(CountFormulas, LymphMonoRows)
{
    // Between 30 and 36 the values rise 0.06 per unit: 3.56 at 30, 3.86 at 35, 3.92 at 36. As with
    // granulocytes, 20 with f=2 stays on the 0.148 row (5.17), though 40 would fall on the 0.125
    // row.
    const Case cases[] = {
        {29.99, 1, 29.99 * 0.148 - 0.75}, {30, 1, 3.56},  {36, 1, 3.92},  {36.01, 1, 36.01 * 0.125 - 0.65},
        {84, 1, 84 * 0.125 - 0.65},       {85, 1, 10.185}, {20, 2, 20 * 2 * 0.148 - 0.75}, {35, 1, 3.86},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(rawLymphs(c.in, c.f), c.expected, 1e-12) << c.in;
}

TEST(CountFormulas, HemoglobinLift)
{
    // Below 7 the value gains 0.4 (6.99 → 7.39). From 7 to below 8 it gains 0.2 (7.99 → 8.19).
    // From 8 on it is unchanged.
    const Case cases[] = {{6.99, 0, 7.39}, {7.0, 0, 7.2}, {7.99, 0, 8.19}, {8.0, 0, 8.0}, {14.0, 0, 14.0}};
    for (const Case& c : cases)
        EXPECT_NEAR(rawHemoglobin(c.in), c.expected, 1e-12) << c.in;
    EXPECT_NEAR(hemoglobinEstimate(rawHematocrit(8.0, 9.0, 1.0), 40, 35, 100, 10.0, 1.0), 14.35772, 1e-5);
    EXPECT_NEAR(rawHematocrit(8.0, 9.0, 1.0), 42.30382, 1e-5);
    EXPECT_DOUBLE_EQ(rawPlatelets(100, 1.0), 200.0);
}

TEST(CountFormulas, LowRangePolynomialsIncludeTheirLimit)
{
    const double a = 1.0, b = 2.0;  // a calibration that no polynomial matches
    // Each low-range limit (15, 425, 2.8) is inclusive. Just above it, the linear (x−a)/b form
    // takes over.
    EXPECT_DOUBLE_EQ(reportedGrans(15.0, a, b), 15.0 * 0.0013083 * 15.0 + 15.0 * 0.86243 + 0.45628);
    EXPECT_DOUBLE_EQ(reportedGrans(15.01, a, b), (15.01 - a) / b);
    EXPECT_DOUBLE_EQ(reportedPlatelets(425.0, a, b), 425.0 * -0.00048083 * 425.0 + 425.0 * 1.208);
    EXPECT_DOUBLE_EQ(reportedPlatelets(425.5, a, b), (425.5 - a) / b);
    EXPECT_DOUBLE_EQ(reportedLymphs(2.8, a, b), 2.8 * -0.21581 * 2.8 + 2.8 * 1.7648 - 1.227);
    EXPECT_DOUBLE_EQ(reportedLymphs(2.81, a, b), (2.81 - a) / b);
    // Traced: 3.6·0.0013083·3.6 + 3.6·0.86243 + 0.45628 = 0.016956 + 3.104748 + 0.45628 =
    // 3.577984. This is the polynomial value, which the rounding test below turns into 3.6.
    EXPECT_NEAR(reportedGrans(3.6, -1.044, 1.167), 3.577984, 1e-6);
    EXPECT_NEAR(reportedPlatelets(200, -11.013, 1.0222), 222.3668, 1e-4);
}

TEST(CountFormulas, RoundToTenthHalvesUpward)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Halves round toward +infinity, so −0.25 becomes −0.2 and −0.05 becomes 0.0. Huge and
    // infinite values pass through unchanged.
    const Case cases[] = {
        {4.25, 0, 4.3}, {-0.25, 0, -0.2}, {3.577984, 0, 3.6}, {3.280956, 0, 3.3}, {2.04, 0, 2.0},
        {0.05, 0, 0.1}, {-0.05, 0, 0.0},  {-1.26, 0, -1.3},   {1e300, 0, 1e300},  {inf, 0, inf},
        {-inf, 0, -inf},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(roundToTenth(c.in), c.expected) << c.in;
    EXPECT_TRUE(std::isnan(roundToTenth(std::nan(""))));
}
