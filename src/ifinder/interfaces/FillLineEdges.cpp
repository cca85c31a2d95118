// The fill-line edge finders: the steepest falling or rising step in row bands at the fill lines.
#include "ifinder/interfaces/FillLineEdges.h"

#include "ifinder/ZubMath.h"

#include <cmath>

namespace {

constexpr int CHUNK_ROWS = 10;

}  // namespace

FillLineEdge::FillLineEdge(Img::Image& image, BoxOInterfaces& interfaces, TubeInterface& target, bool rising,
                           short start, short end)
    : Interface(image, interfaces, false), target(target), rising(rising)
{
    windowStart = start;
    windowEnd = end;
    chunkRows = CHUNK_ROWS;
}

int FillLineEdge::steepestStep(const std::vector<double>& scan, bool rising)
{
    double best = 0.0;
    int position = -1;
    // Differences run up to the one ending at the second-last column, so the final step is never
    // examined. best starts at 0 and > is strict, so a flat scan gives -1 and ties keep the first.
    // E.g. falling on [10, 8, 3, 4, 1]: differences -2, -5, +1 give 1, the column before the step.
    for (size_t l = 0; l + 2 < scan.size(); ++l) {
        const double d = scan[l + 1] - scan[l];
        if ((rising ? d > 0.0 : d < 0.0) && std::fabs(d) > best) {
            best = std::fabs(d);
            position = int(l);
        }
    }
    return position;
}

bool FillLineEdge::findInterface(FullAnalysis*)
{
    chunkPositions.clear();
    chunkRows = CHUNK_ROWS;
    const double r = interfaces.centerRow.get();
    const double limit = r + centerRowOffset;
    const short first = short(int(r - centerRowOffset));
    std::vector<double> columns;
    // Bands start at the truncated r - offset and need their full 10 rows before the limit: r
    // 500.7 and offset 30 give bands at 470, 480, …, 520, six in all.
    if (!(limit < first || limit < first + chunkRows)) {
        for (int f = first; f <= limit && f + chunkRows <= limit; f += chunkRows) {
            std::vector<double> scan = getRowScan(windowStart, windowEnd, image, short(f), short(chunkRows));
            filter.apply(scan);
            const int step = steepestStep(scan, rising);
            // A band with no step records windowStart - 1 in the per-band list but adds no column.
            chunkPositions.push_back(windowStart + step);
            if (step >= 0)
                columns.push_back(windowStart + step);
        }
    }
    target.setList(formatChunkOutput());
    // Pruned with 1.0 before averaging; when nothing is left, found keeps its earlier value.
    removeOutliers(columns, 1.0);
    if (!columns.empty()) {
        position = ZubMath::Statistics::Average(columns);
        target.set(position);
        found = true;
    }
    return found;
}

// The top pair searches columns 550 to 750 into fillLine1 (falling) and fillLine2 (rising), and
// the bottom pair searches 750 to 950 into fillLine3 and fillLine4.
TopFallingFillLine::TopFallingFillLine(Img::Image& image, BoxOInterfaces& interfaces)
    : FillLineEdge(image, interfaces, interfaces.fillLine1, false, 550, 750)
{
    slope = 0.0;
    minIntensity = 0;
    maxIntensity = 0;
    direction = false;
}

TopRisingFillLine::TopRisingFillLine(Img::Image& image, BoxOInterfaces& interfaces)
    : FillLineEdge(image, interfaces, interfaces.fillLine2, true, 550, 750)
{
    slope = 0.0;
    minIntensity = 0;
    maxIntensity = 0;
    direction = false;
}

BottomFallingFillLine::BottomFallingFillLine(Img::Image& image, BoxOInterfaces& interfaces)
    : FillLineEdge(image, interfaces, interfaces.fillLine3, false, 750, 950)
{
    slope = 0.0;
    minIntensity = 0;
    maxIntensity = 0;
    direction = true;
}

BottomRisingFillLine::BottomRisingFillLine(Img::Image& image, BoxOInterfaces& interfaces)
    : FillLineEdge(image, interfaces, interfaces.fillLine4, true, 750, 950)
{
    slope = 0.022;
    minIntensity = 2000;
    maxIntensity = 6500;
    direction = true;
}
