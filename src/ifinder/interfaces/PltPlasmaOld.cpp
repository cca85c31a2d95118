// The earlier platelet and plasma searches, which the analysis does not run.
#include "ifinder/interfaces/PltPlasma.h"

#include "cbc/OxelResultSet.h"
#include "ifinder/FullAnalysis.h"
#include "ifinder/ZubMath.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

namespace {

constexpr int CHUNK_ROWS = 10;
constexpr double MAX_SPAN = 32.0;
constexpr double ROW_STD_DEVS = 1.0;
// The ratio limit of the search toward lower columns lies this far below platsPlasmaLimit.
constexpr double LOWER_LIMIT_MARGIN = 0.1;
constexpr double NO_BEND = 10000.0;

// The k of the largest rise scan[k+1] - scan[k] with k from just after the last low value (at most
// min + LOWER_RESTRICTION_PCT × range, searched down from the second-to-last index) to just
// before the first later value reaching min + UPPER_RESTRICTION_PCT × range; a synthetic control
// takes every pair. A rise replaces the best one when it exceeds the best's integer part. -1 when
// nothing rises.
int largestRise(const std::vector<double>& scan, bool synthetic)
{
    const int n = int(scan.size());
    int first = 0;
    int last = n - 2;
    if (!synthetic && n > 0) {
        const auto [lowest, highest] = std::minmax_element(scan.begin(), scan.end());
        const double range = *highest - *lowest;
        const double low = *lowest + PltPlasma::LOWER_RESTRICTION_PCT * range;
        const double high = *lowest + PltPlasma::UPPER_RESTRICTION_PCT * range;
        for (int k = n - 2; k >= 0; --k)
            if (scan[size_t(k)] <= low) {
                first = k + 1;
                break;
            }
        for (int k = first; k < n; ++k)
            if (scan[size_t(k)] >= high) {
                last = k - 1;
                break;
            }
    }
    double best = 0.0;
    int index = -1;
    for (int k = first; k <= last; ++k) {
        const double rise = scan[size_t(k + 1)] - scan[size_t(k)];
        if (rise > std::trunc(best)) {
            best = rise;
            index = k;
        }
    }
    return index;
}

}  // namespace

bool PltPlasma::findVosk(FullAnalysis* super)
{
    qDebug() << "Platelets Window: " << windowStart << ", " << windowEnd;
    chunkPositions.clear();
    std::vector<double> list;
    const double centre = interfaces.buffyCenterRow.get();
    const double limit = centre + centerRowOffset;
    const bool synthetic = interfaces.tubeType == BoxOInterfaces::SYNTHETIC;
    for (int row = int(std::trunc(centre - centerRowOffset)); row + CHUNK_ROWS <= limit; row += CHUNK_ROWS) {
        const std::vector<double> scan = getRowScan(windowStart, windowEnd, image, short(row), CHUNK_ROWS);
        const int k = largestRise(scan, synthetic);
        if (k >= 0) {
            list.push_back(windowStart + k);
            chunkPositions.push_back(windowStart + k);
        } else {
            chunkPositions.push_back(-1.0);
        }
    }

    if (isFirstDerivativeContinuous(6, 4)) {
        qDebug() << "Plats/Plasma is first derivative continuous";
    } else {
        qDebug() << "removing deviations";
        removeOutliers(list, STD_DEVS);
        double min = 0.0, max = 0.0;
        getRange(chunkPositions, min, max);
        if (max - min >= MAX_SPAN)
            super->resultSet.setError(OxelResultSet::I6_UNREADABLE);
    }
    if (!list.empty()) {
        position = ZubMath::Statistics::Average(list);
        interfaces.pltPlasma.set(position);
        found = true;
    }
    return found;
}

bool PltPlasma::usingRows()
{
    chunkRows = 1;
    chunkPositions.clear();
    std::vector<double> list;
    const double centre = interfaces.buffyCenterRow.get();
    const int endRow = int(std::trunc(centre + centerRowOffset));
    const short lastColumn = short(windowEnd - 1);
    for (int row = int(std::trunc(centre - centerRowOffset)); row < endRow; ++row) {
        std::vector<double> brightness = getControlRowScan(windowStart, lastColumn, image, short(row), 1);
        const std::vector<double> red = getOneColorScan(Img::RED, windowStart, lastColumn, image, short(row), 1);
        const std::vector<double> green = getOneColorScan(Img::GREEN, windowStart, lastColumn, image, short(row), 1);
        std::vector<double> ratio;
        for (size_t i = 0; i < red.size(); ++i)
            ratio.push_back(red[i] / green[i]);
        filter.apply(brightness);
        filter.apply(ratio);
        const int n = int(ratio.size());
        int index = -1;
        if (direction) {
            // The highest column still on the plasma side of the limit.
            for (int i = n - 1; i >= 1 && index < 0; --i)
                if (ratio[size_t(i)] < platsPlasmaLimit && ratio[size_t(i - 1)] < platsPlasmaLimit &&
                    brightness[size_t(i)] < maxIntensity)
                    index = i;
        } else {
            const double limit = platsPlasmaLimit - LOWER_LIMIT_MARGIN;
            for (int i = 1; i < n && index < 0; ++i)
                if (ratio[size_t(i)] > limit && ratio[size_t(i - 1)] > limit && brightness[size_t(i)] > minIntensity)
                    index = i;
        }
        if (index >= 0) {
            list.push_back(windowStart + index);
            chunkPositions.push_back(windowStart + index);
        } else {
            chunkPositions.push_back(-1.0);
        }
    }
    removeOutliers(list, ROW_STD_DEVS);
    if (!list.empty()) {
        position = ZubMath::Statistics::Average(list);
        interfaces.pltPlasma.set(position);
        found = true;
    }
    return found;
}

void PltPlasma::minSecondDerivative(std::vector<double>& scan, double& position, double& value)
{
    value = 0.0;
    double best = NO_BEND;
    int index = -1;
    if (scan.size() >= 2 && position > 1.0) {
        // First differences for k = 1 up to the last whole number below `position`.
        std::vector<double> d1;
        for (size_t k = 1;; ++k) {
            d1.push_back(scan.at(k) - scan.at(k - 1));
            if (!(double(k + 1) < position))
                break;
        }
        for (size_t j = 0; j + 1 < d1.size(); ++j) {
            const double d2 = d1[j + 1] - d1[j];
            qDebug() << " 2st: " << d2;
            if (d2 < best) {
                best = d2;
                index = int(j) + 1;
            }
        }
    }
    // Too short a scan or stretch has no bend either.
    if (index < 0) {
        position = -1.0;
        qDebug() << "No Min Found";
        return;
    }
    position = index;
    value = best;
    qDebug() << "Min found at: " << index << " | " << best;
}
