// The control band and lymph-mono boundary finder.
#include "ifinder/interfaces/ControlLm.h"

#include "ifinder/ZubMath.h"
#include "ifinder/interfaces/StepSearch.h"

#include <QDebug>

#include <cmath>

namespace {
constexpr int CHUNK_ROWS = 10;
}

ControlLm::ControlLm(Img::Image& image, BoxOInterfaces& interfaces) : Interface(image, interfaces, false)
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
    last = n - 2;
    if (n < 2)
        return;
    double min = 0.0, max = 0.0;
    getRange(scan, min, max);
    const double low = min + (max - min) * LOWER_RESTRICTION_PCT;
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
    const int half = StepSearch::bandHalfHeight(interfaces);
    chunkRows = CHUNK_ROWS;
    chunkPositions.clear();
    std::vector<double> list;
    const double centre = interfaces.buffyCenterRow.get();
    const double limit = centre + half;
    // The constructor's placeholder window (before the porcine test placed one) reads nothing.
    const bool placed = windowStart >= 0 && windowStart <= windowEnd && windowEnd < image.get_NumCol();
    for (int row = int(std::trunc(centre - half)); row <= limit && row + CHUNK_ROWS <= limit; row += CHUNK_ROWS) {
        std::vector<double> scan =
            placed ? getControlRowScan(windowStart, windowEnd, image, short(row), CHUNK_ROWS) : std::vector<double>();
        int first = 0, last = -1;
        risingRange(scan, first, last);
        const int step = StepSearch::steepestRise(scan, first, last);
        if (step >= 0) {
            list.push_back(windowStart + step);
            chunkPositions.push_back(windowStart + step);
        } else {
            chunkPositions.push_back(-1.0);
        }
    }
    interfaces.controlLm.setList(formatChunkOutput());
    if (isFirstDerivativeContinuous(6, 4)) {
        qDebug() << "Control/Lms are first derivative continuous";
    } else {
        qDebug() << "removing deviations";
        removeOutliers(list, STD_DEVS);
    }
    if (!list.empty()) {
        position = ZubMath::Statistics::Average(list);
        interfaces.controlLm.set(position);
        found = true;
    }
    return found;
}
