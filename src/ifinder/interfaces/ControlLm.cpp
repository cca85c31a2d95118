// The control band and lymph-mono boundary finder.
#include "ifinder/interfaces/ControlLm.h"

#include "ifinder/interfaces/StepSearch.h"

ControlLm::ControlLm(Img::Image& image, BoxOInterfaces& interfaces) : ControlBandFinder(image, interfaces)
{
    slope = 100.0;
    direction = true;
    minIntensity = 0;
    maxIntensity = 8192;
    // No window until the porcine test places one.
    windowStart = -2;
    windowEnd = -1;
    chunkRows = CHUNK_ROWS;
}

void ControlLm::risingRange(std::vector<double>& scan, int& first, int& last)
{
    const int n = int(scan.size());
    first = 0;
    // For fewer than two columns the range is left empty, with last at -1 or -2.
    last = n - 2;
    if (n < 2)
        return;
    double min = 0.0, max = 0.0;
    getRange(scan, min, max);
    const double low = min + (max - min) * LOWER_RESTRICTION_PCT;
    // The search for the last low column starts at the second-last, so the final column never sets
    // first. With no low column first stays 0, and with no high one last stays n - 2. E.g. [5, 1,
    // 3, 8, 9] with fractions 0 and 1: low 1 at column 1, high 9 at column 4, range [2, 3].
    for (int k = n - 2; k >= 0; --k)
        if (scan[size_t(k)] <= low) {
            first = k + 1;
            break;
        }
    const double high = min + (max - min) * UPPER_RESTRICTION_PCT;
    for (int k = first; k < n; ++k)
        if (scan[size_t(k)] >= high) {
            last = k - 1;
            break;
        }
}

bool ControlLm::findInterface(FullAnalysis*)
{
    const char* continuous = "Control/Lms are first derivative continuous";
    return searchChunks(interfaces.controlLm, continuous, STD_DEVS, [](std::vector<double>& scan) {
        int first = 0, last = -1;
        risingRange(scan, first, last);
        return StepSearch::steepestRise(scan, first, last);
    });
}
