// Tests of the statistics, vector routines and the inflection search.
#include "ifinder/ZubMath.h"

#include "DebugCapture.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include <gtest/gtest.h>

namespace {

using namespace ZubMath;

TEST(Statistics, AverageAndStandardDeviation)
{
    // An empty input averages to 0.
    EXPECT_EQ(Statistics::Average({}), 0.0);
    EXPECT_EQ(Statistics::Average({1, 2, 6}), 3.0);
    EXPECT_EQ(Statistics::standardDeviation({5}), 0.0);
    // The divisor is n - 1: for {1, 2, 3} the squared deviations 1 + 0 + 1 = 2 are divided by 2,
    // giving 1. An empty input throws the int 1.
    EXPECT_EQ(Statistics::standardDeviation({1, 2, 3}), 1.0);
    EXPECT_NEAR(Statistics::standardDeviation({2, 4, 4, 4, 5, 5, 7, 9}), std::sqrt(32.0 / 7), 1e-12);
    try {
        Statistics::standardDeviation({});
        ADD_FAILURE() << "no exception";
    } catch (int code) {
        EXPECT_EQ(code, 1);
    }
}

TEST(Statistics, MovingAverageSmooth)
{
    std::vector<double> ones(10, 1.0);
    Statistics::movingAverageSmooth(ones);
    EXPECT_EQ(ones, std::vector<double>(10, 1.0));

    std::vector<double> ramp{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    Statistics::movingAverageSmooth(ramp);
    // The expected values show the first outputs taken from windows of the raw values: index 0 is
    // 6 / 5 = 1.2, and index 4 is 26 / 5 = 5.2.
    EXPECT_DOUBLE_EQ(ramp[0], (0 + 1 + 2 + 3) / 5.0);
    EXPECT_DOUBLE_EQ(ramp[4], (2 * 4 + 5 + 6 + 7) / 5.0);
    // From index 5 on, each output is (own value + 4 × smoothed predecessor) / 5.
    EXPECT_DOUBLE_EQ(ramp[5], (5 + 4 * ramp[4]) / 5.0);  // from the smoothed predecessor
    EXPECT_DOUBLE_EQ(ramp[9], (9 + 4 * ramp[8]) / 5.0);

    std::vector<double> empty;
    Statistics::movingAverageSmooth(empty);
    EXPECT_TRUE(empty.empty());

    // Five values or fewer: the first has no predecessor to read.
    std::vector<double> five{1, 2, 3, 4, 5};
    // Five values or fewer throw, and the input is left unchanged.
    EXPECT_THROW(Statistics::movingAverageSmooth(five), std::out_of_range);
    EXPECT_EQ(five, (std::vector<double>{1, 2, 3, 4, 5}));
}

TEST(Vector, MaxScalarMultAndSub)
{
    double max = 0;
    int index = -1;
    // Ties keep the first index: the two 7s give index 1. An empty input throws.
    Vector::maxVec({3, 7, 7}, max, index);
    EXPECT_EQ(max, 7);
    EXPECT_EQ(index, 1);
    Vector::maxVec({-3, -8}, max, index);
    EXPECT_EQ(max, -3);
    EXPECT_EQ(index, 0);
    EXPECT_THROW(Vector::maxVec({}, max, index), std::out_of_range);

    std::vector<double> in{1, 2}, out{9};
    Vector::vecScalarMult(in, out, 0.5);
    // Products are appended after out's existing 9 rather than replacing it.
    EXPECT_EQ(out, (std::vector<double>{9, 0.5, 1}));

    std::vector<double> a{5, 6, 7}, b{1, 1}, diff{42};
    DebugCapture debug;
    // With b shorter than a, diff is replaced by the differences over b's two values, the error is
    // logged, and then the call throws. A longer b uses a's length and does not throw.
    EXPECT_THROW(Vector::vecSub(a, b, diff), std::out_of_range);
    EXPECT_EQ(diff, (std::vector<double>{4, 5}));
    EXPECT_TRUE(debug.has(QStringLiteral("===== ERROR vectors are different sizes they cannot be subtrcted!")));
    std::vector<double> longer{1, 2, 3, 4};
    Vector::vecSub(a, longer, diff);
    EXPECT_EQ(diff, (std::vector<double>{4, 4, 4}));
}

TEST(Calculus, FindInterface)
{
    // Curvature +1, +1, then -1 at index 5 (a sign change), where the step before is 2.
    const std::vector<double> rising{0, 0, 0, 1, 3, 4, 4, 4};
    const std::vector<double> falling{4, 4, 4, 3, 1, 0, 0, 0};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<double> scan;
        double slope, low, high;
        bool fromEnd;
        int expected;
    };
    // Index 5 is found both forward and backward. It fails when the slope is larger than the step
    // of 2, when the value 4 exceeds high, when the slope is 0, with fewer than four samples, with
    // NaN in the scan, and for index 3 when scanning backward.
    const Case cases[] = {
        {"forward", rising, 1, 0, 10, false, 5},
        {"backward", rising, 1, 0, 10, true, 5},
        {"step too small", rising, 3, 0, 10, false, -1},
        {"value outside", rising, 1, 0, 3.5, false, -1},
        {"slope zero", rising, 0, -100, 100, false, -1},
        {"negative slope", falling, -1, 0, 10, false, 5},
        {"negative slope too steep", falling, -3, 0, 10, false, -1},
        {"zero curvature passes", {0, 0, 1, 2, 3}, 1, 0, 10, false, 3},
        {"three samples", {0, 1, 5}, 1, -100, 100, false, -1},
        {"four samples backward", {0, 0, 1, 2}, 1, -100, 100, true, -1},
        {"index 3 not examined backward", {0, 0, 1, 2, 9}, 1, 0, 2, true, -1},
        {"not a number skipped", {0, 0, 1, nan, 3, 4}, 1, -100, 100, false, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Calculus::findInterface(c.scan, c.slope, c.low, c.high, c.fromEnd), c.expected) << c.name;
}

}  // namespace
