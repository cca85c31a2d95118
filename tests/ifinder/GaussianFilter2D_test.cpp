// Tests of the Gaussian filter: kernel values, the un-normalised gain, padding and radius change.
#include "ifinder/GaussianFilter2D.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <stdexcept>

#include <gtest/gtest.h>

namespace {

using ZubFilters::GaussianFilter2D;

double gain(const std::vector<double>& kernel, int radius)
{
    double sum = kernel.at(0);
    for (int i = 1; i <= radius; ++i)
        sum += 2 * kernel.at(i);
    return sum;
}

TEST(GaussianFilter, RadiusBelowOneBecomesOne)
{
    GaussianFilter2D filter;
    filter.init(0.5);
    EXPECT_EQ(filter.getRadius(), 1.0);
    ASSERT_EQ(filter.getKernel().size(), 2u);
    EXPECT_NEAR(filter.getKernel()[0], 1.19682684, 1e-8);
    EXPECT_NEAR(filter.getKernel()[1], 0.01329554, 1e-8);
}

TEST(GaussianFilter, WeightsAreNotNormalised)
{
    struct Case {
        double radius;
        size_t weights;
        double gain;
    };
    for (const Case& c : {Case{6, 13 / 2 + 1, 0.9990}, Case{2, 3, 1.0003}, Case{1, 2, 1.223}}) {
        GaussianFilter2D filter;
        filter.init(c.radius);
        ASSERT_EQ(filter.getKernel().size(), c.weights);
        EXPECT_NEAR(gain(filter.getKernel(), int(c.radius)), c.gain, 5e-4) << c.radius;

        // A constant scan comes out as the constant times that gain, not the constant.
        std::vector<double> scan(40, 100.0);
        filter.apply(scan);
        for (double v : scan)
            EXPECT_NEAR(v, 100.0 * gain(filter.getKernel(), int(c.radius)), 1e-9);
    }
}

TEST(GaussianFilter, PadsShortScansWithTheirEndSamples)
{
    GaussianFilter2D filter;
    filter.init(6);
    const std::vector<double>& k = filter.getKernel();
    std::vector<double> scan{10, 20};
    filter.apply(scan);
    // Padded: seven copies of 10 then seven of 20 (14 samples); output 0 is centred on index 6.
    const double tail = k[1] + k[2] + k[3] + k[4] + k[5] + k[6];
    EXPECT_NEAR(scan[0], 10 * (k[0] + tail) + 20 * tail, 1e-9);
    EXPECT_NEAR(scan[1], 20 * (k[0] + tail) + 10 * tail, 1e-9);

    std::vector<double> single{5};
    filter.apply(single);
    EXPECT_EQ(single[0], 5);
}

TEST(GaussianFilter, SmallerRadiusUsesTheFirstWeightsOfTheBuiltKernel)
{
    GaussianFilter2D filter;
    filter.init(6);
    filter.setRadius(2);
    std::vector<double> scan(10, 1.0);
    filter.apply(scan);
    const std::vector<double>& k = filter.getKernel();
    EXPECT_NEAR(scan[5], k[0] + 2 * k[1] + 2 * k[2], 1e-12);

    filter.setRadius(7);  // beyond the kernel
    EXPECT_THROW(filter.apply(scan), std::out_of_range);
}

TEST(GaussianFilter, EachSampleIsItsWeightedNeighboursSummedFromLeftToRightBitForBit)
{
    // The smoothing worked one sample at a time: the padded scan (end samples repeated), each
    // output the sum from the leftmost neighbour to the rightmost of neighbour x weight. Whole and
    // fractional radii (a fractional one reaches floor(radius) to the right, int(radius) to the
    // left), scans from 2 samples to wider than the sensor.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> value(-50.0, 4000.0);
    for (const double radius : {1.0, 2.0, 2.5, 6.0})
        for (const int n : {2, 3, 13, 2600}) {
            SCOPED_TRACE(testing::Message() << "radius " << radius << ", " << n << " samples");
            GaussianFilter2D filter;
            filter.init(6);
            filter.setRadius(radius);
            std::vector<double> scan(static_cast<size_t>(n));
            for (double& v : scan)
                v = value(random);
            const std::vector<double>& k = filter.getKernel();
            const int whole = int(radius);
            std::vector<double> expected(static_cast<size_t>(n));
            for (int s = 0; s < n; ++s) {
                double sum = 0.0;
                for (int d = -whole; d <= int(std::floor(radius)); ++d) {
                    const int at = std::clamp(s + d, 0, n - 1);
                    sum += scan[size_t(at)] * k[size_t(std::abs(d))];
                }
                expected[size_t(s)] = sum;
            }
            filter.apply(scan);
            for (int s = 0; s < n; ++s)
                ASSERT_EQ(scan[size_t(s)], expected[size_t(s)]) << "sample " << s;
        }
}

TEST(GaussianFilter, UninitialisedFilterThrowsAndSecondInitReplacesTheKernel)
{
    GaussianFilter2D filter;
    std::vector<double> scan{1, 2, 3};
    EXPECT_THROW(filter.apply(scan), std::out_of_range);

    filter.init(6);
    filter.init(2);
    ASSERT_EQ(filter.getKernel().size(), 3u);
    GaussianFilter2D fresh;
    fresh.init(2);
    EXPECT_EQ(filter.getKernel(), fresh.getKernel());
}

}  // namespace
