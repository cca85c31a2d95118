// Gaussian smoothing of a scan with an un-normalised kernel.
#include "ifinder/GaussianFilter2D.h"

#include <cmath>
#include <cstdlib>

namespace ZubFilters {

namespace {
constexpr double SQRT_2PI = 2.5066282746310002;
constexpr double E = 2.718281828459045;
}  // namespace

void GaussianFilter2D::init(double r)
{
    radius = r < 1.0 ? 1.0 : r;
    kernel.clear();
    buildMatrix();
}

void GaussianFilter2D::buildMatrix()
{
    kernel.reserve(size_t(radius) + 1);
    for (int i = 0; i <= radius; ++i)
        kernel.push_back(gaussVal(i));
}

double GaussianFilter2D::gaussVal(double x) const
{
    const double s = radius / 3.0;
    return (1.0 / (s * SQRT_2PI)) * std::pow(E, (x * x) / (-2.0 * s * s));
}

void GaussianFilter2D::apply(std::vector<double>& scan) const
{
    const int n = int(scan.size());
    if (n < 2)
        return;
    const int whole = int(radius);
    const int padding = int(2 * radius);
    std::vector<double> padded(size_t(n + padding));
    for (int i = 0; i < n + padding; ++i) {
        if (i < radius)
            padded[i] = scan[0];
        else if (i > radius + n - 1)
            padded[i] = scan[n - 1];
        else
            padded[i] = scan[i - whole];
    }
    const int end = int(radius + n);
    for (int i = whole; i < end; ++i) {
        double sum = 0.0;
        for (int k = i - whole; k <= radius + i; ++k)
            sum += padded.at(k) * kernel.at(size_t(std::abs(k - i)));
        scan[i - whole] = sum;
    }
}

}  // namespace ZubFilters
