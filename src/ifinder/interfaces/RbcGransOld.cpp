// The earlier red cell and granulocyte search, row by row, which the analysis does not run.
#include "ifinder/interfaces/RbcGrans.h"

#include "ifinder/ZubMath.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

namespace {

constexpr double OLD_STD_DEVS = 2.0;

// The threshold search on the smoothed red + green of one image row, columns from..end-1; the
// index in that stretch, -1 when nothing qualifies or the row lies off the image.
int searchRow(Interface& finder, int row, short from, bool fromEnd)
{
    std::vector<double> profile =
        Interface::getControlRowScan(from, short(finder.windowEnd - 1), finder.image, short(row), 1);
    finder.filter.apply(profile);
    return ZubMath::Calculus::findInterface(profile, finder.slope, finder.minIntensity, finder.maxIntensity, fromEnd);
}

}  // namespace

bool RbcGrans::findOld()
{
    qDebug() << "WOAH WOAH WOAH WOAH WOAH WOAH WOAH WOAH";
    chunkPositions.clear();
    chunkRows = 1;
    const double centre = interfaces.buffyCenterRow.get();
    const int endRow = int(std::trunc(centre + centerRowOffset));
    std::vector<double> positions;
    std::vector<int> rows;
    for (int row = int(std::trunc(centre - centerRowOffset)); row < endRow; ++row) {
        int index = searchRow(*this, row, windowStart, direction);
        if (index > 0)
            index += windowStart;
        positions.push_back(index);
        chunkPositions.push_back(index);
        rows.push_back(row);
    }
    interfaces.rbcGrans.setList(formatChunkOutput());

    std::vector<double> kept = positions;
    removeOutliers(kept, OLD_STD_DEVS);
    // Nothing found on any row: no deviation to take.
    if (kept.empty())
        return found;
    // The cleaning keeps the order and treats equal positions alike, so each kept position is the
    // next equal one of the rows' positions: that gives its row.
    std::vector<int> keptRows;
    size_t next = 0;
    for (const double p : kept) {
        while (positions[next] != p)
            ++next;
        keptRows.push_back(rows[next++]);
    }

    const double mean = ZubMath::Statistics::Average(kept);
    const double sd = ZubMath::Statistics::standardDeviation(kept);
    // The cleaning left only positive positions. A low interior position is searched for again on its own row, from it toward the window
    // end, and kept only when that moves it into mean ± SD.
    for (size_t i = 1; i + 1 < kept.size(); ++i) {
        if (kept[i] < mean - sd) {
            const double moved = kept[i] + searchRow(*this, keptRows[i], short(kept[i]), true);
            kept[i] = moved == kept[i] || moved < mean - sd || moved > mean + sd ? 0.0 : moved;
        }
    }
    for (double& p : kept)
        if (p > mean + sd)
            p = 0.0;
    std::erase_if(kept, [](double p) { return p <= 0; });
    if (!kept.empty()) {
        position = ZubMath::Statistics::Average(kept);
        interfaces.rbcGrans.set(position);
        found = true;
    }
    return found;
}
