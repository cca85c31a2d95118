// The platelet and control band boundary finder.
#include "ifinder/interfaces/PltControl.h"

#include "ifinder/ZubMath.h"
#include "ifinder/interfaces/StepSearch.h"

#include <QDebug>

#include <cmath>

namespace {
constexpr int CHUNK_ROWS = 10;
}

PltControl::PltControl(Img::Image& image, BoxOInterfaces& interfaces) : Interface(image, interfaces, false)
{
    slope = -100.0;
    direction = true;
    minIntensity = 0;
    maxIntensity = 8192;
    // No window until the porcine test places one.
    windowStart = -2;
    windowEnd = -1;
    chunkRows = 2 * DEFAULT_CENTER_ROW_OFFSET + 1;
}

bool PltControl::findInterface(FullAnalysis*)
{
    const int half = StepSearch::bandHalfHeight(interfaces);
    chunkRows = CHUNK_ROWS;
    chunkPositions.clear();
    std::vector<double> list;
    const double centre = interfaces.buffyCenterRow.get();
    const double limit = centre + half;
    // The constructor's placeholder window (before the porcine test placed one) reads nothing.
    const bool placed = windowStart >= 0 && windowStart <= windowEnd && windowEnd < image.get_NumCol();
    const bool synthetic = interfaces.tubeType == BoxOInterfaces::SYNTHETIC;
    for (int row = int(std::trunc(centre - half)); row <= limit && row + CHUNK_ROWS <= limit; row += CHUNK_ROWS) {
        std::vector<double> scan =
            placed ? getControlRowScan(windowStart, windowEnd, image, short(row), CHUNK_ROWS) : std::vector<double>();
        int first = 0, last = -1;
        int step = -1;
        if (StepSearch::fallingRange(scan, LOWER_RESTRICTION_PCT, UPPER_RESTRICTION_PCT, synthetic, first, last))
            step = StepSearch::steepestFall(scan, first, last);
        if (step >= 0) {
            list.push_back(windowStart + step);
            chunkPositions.push_back(windowStart + step);
        } else {
            chunkPositions.push_back(-1.0);
        }
    }
    interfaces.pltControl.setList(formatChunkOutput());
    if (isFirstDerivativeContinuous(6, 4)) {
        qDebug() << "Plt/Control is first derivative continuous";
    } else {
        qDebug() << "removing deviations";
        removeOutliers(list, STD_DEVS);
    }
    if (!list.empty()) {
        position = ZubMath::Statistics::Average(list);
        interfaces.pltControl.set(position);
        found = true;
    }
    return found;
}
