// Gaussian smoothing of a scan with an un-normalised kernel.
#include "ifinder/GaussianFilter2D.h"

#include <cmath>
#include <cstdlib>
#include <stdexcept>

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
    // Sample i - whole becomes the sum over the offsets d = -whole .. floor(radius), in that
    // order, of padded[i + d] x kernel[|d|]. The offsets are the outer loop so the samples are
    // summed side by side; each sample still adds its terms in the same order.
    const int end = int(radius + n);
    const int lastOffset = int(std::floor(radius));
    if (-whole <= lastOffset && kernel.size() <= size_t(whole))
        throw std::out_of_range("GaussianFilter2D: kernel shorter than the radius");
    double* out = scan.data();
    const int count = end - whole;
    for (int o = 0; o < count; ++o)
        out[o] = 0.0;
    for (int d = -whole; d <= lastOffset; ++d) {
        const double weight = kernel[size_t(std::abs(d))];
        const double* in = padded.data() + whole + d;
        for (int o = 0; o < count; ++o)
            out[o] += in[o] * weight;
    }
}

}  // namespace ZubFilters
