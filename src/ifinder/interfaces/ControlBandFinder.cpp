// The search the two control-band finders share.
#include "ifinder/interfaces/ControlBandFinder.h"

#include "ifinder/ZubMath.h"
#include "ifinder/interfaces/StepSearch.h"

#include <QDebug>

#include <cmath>

bool ControlBandFinder::searchChunks(TubeInterface& record, const char* continuous, double stdDevs,
                                     const std::function<int(std::vector<double>& scan)>& stepIn)
{
    // Kept in the base, where the walks between two finders' boundaries find this finder's first row.
    centerRowOffset = short(StepSearch::bandHalfHeight(interfaces));
    const int half = centerRowOffset;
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
        const int step = stepIn(scan);
        if (step >= 0) {
            list.push_back(windowStart + step);
            chunkPositions.push_back(windowStart + step);
        } else {
            chunkPositions.push_back(-1.0);
        }
    }
    record.setList(formatChunkOutput());
    if (isFirstDerivativeContinuous(6, 4)) {
        qDebug() << continuous;
    } else {
        qDebug() << "removing deviations";
        removeOutliers(list, stdDevs);
    }
    if (!list.empty()) {
        position = ZubMath::Statistics::Average(list);
        record.set(position);
        found = true;
    }
    return found;
}
