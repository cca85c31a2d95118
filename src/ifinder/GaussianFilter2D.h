// Gaussian smoothing of a scan with an un-normalised kernel.
#pragma once

#include <vector>

namespace ZubFilters {

// Smooths scans with the Gaussian density at whole-number distances (sigma = radius / 3). The
// weights are not rescaled to sum to 1: the finders' thresholds are tuned to that gain.
class GaussianFilter2D {
public:
    GaussianFilter2D() = default;

    // Sets the radius (at least 1) and builds the kernel afresh.
    void init(double r);
    // Appends the weights for distances 0 up to the radius.
    void buildMatrix();
    double gaussVal(double x) const;
    // Smooths the scan in place; a scan of fewer than 2 samples is left alone. Throws
    // std::out_of_range when the kernel is shorter than the radius needs.
    void apply(std::vector<double>& scan) const;

    double getRadius() const { return radius; }
    // Changes the half-width used by apply without rebuilding the kernel.
    void setRadius(double r) { radius = r; }
    const std::vector<double>& getKernel() const { return kernel; }

private:
    double radius = 1.0;
    std::vector<double> kernel;
};

}  // namespace ZubFilters
