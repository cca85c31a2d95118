// The rows of the band between two finders' boundaries and each row's column bounds.
#include "ifinder/BandRows.h"

#include "ifinder/Interface.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace {

// Rows above this one are never sampled.
constexpr int SAMPLED_ROWS = 200;
// Tolerances of the continuity test of a finder's chunk positions.
constexpr int CONTINUITY_RANGE = 10;
constexpr int CONTINUITY_STEP = 6;

// One boundary column per image row: each chunk's position for each of its rows.
std::vector<double> positionPerRow(const Interface& finder)
{
    const int repeats = finder.slidingChunks ? 1 : finder.chunkRows;
    std::vector<double> rows;
    rows.reserve(finder.chunkPositions.size() * size_t(std::max(repeats, 0)));
    for (double position : finder.chunkPositions)
        rows.insert(rows.end(), size_t(std::max(repeats, 0)), position);
    return rows;
}

// The image row of the first entry of positionPerRow.
int firstRow(const Interface& finder, double buffyCenterRow)
{
    const int row = int(buffyCenterRow - finder.centerRowOffset);
    return finder.slidingChunks ? row + finder.chunkRows / 2 : row;
}

}  // namespace

std::vector<BandRow> bandRows(Interface& first, Interface& second, double buffyCenterRow)
{
    std::vector<BandRow> result;
    if (!first.found || !second.found)
        return result;

    std::vector<double> lefts = positionPerRow(first);
    std::vector<double> rights = positionPerRow(second);
    const int leftStart = firstRow(first, buffyCenterRow);
    const int rightStart = firstRow(second, buffyCenterRow);

    // Line both lists up on the later start row.
    const int shift = leftStart - rightStart;
    std::vector<double>& earlier = shift < 0 ? lefts : rights;
    earlier.erase(earlier.begin(), earlier.begin() + std::min(size_t(std::abs(shift)), earlier.size()));
    const size_t count = std::min(lefts.size(), rights.size());

    std::vector<double> cleanLefts = lefts;
    std::vector<double> cleanRights = rights;
    Interface::removeOutliersRSE(cleanLefts, 1.0);
    Interface::removeOutliersRSE(cleanRights, 1.0);
    const bool leftContinuous = first.isFirstDerivativeContinuous(CONTINUITY_RANGE, CONTINUITY_STEP);
    const bool rightContinuous = second.isFirstDerivativeContinuous(CONTINUITY_RANGE, CONTINUITY_STEP);

    int row = std::max(leftStart, rightStart);
    for (size_t k = 0; k < count && row < SAMPLED_ROWS; ++k, ++row) {
        if (row < 0)
            continue;
        int left = int(lefts[k]);
        if (!leftContinuous) {
            if (!Interface::listContains(cleanLefts, lefts[k]))
                left = int(first.position);
            if (lefts[k] > left && lefts[k] >= 0)
                left = int(lefts[k]);
        } else if (left < 0) {
            left = int(first.position);
        }
        int right = int(rights[k]);
        if (!rightContinuous) {
            if (!Interface::listContains(cleanRights, rights[k]))
                right = int(second.position);
            if (rights[k] < right)
                right = int(rights[k]);
        } else if (right < 0) {
            right = int(second.position);
        }
        result.push_back(BandRow{row, left, right, lefts[k], rights[k]});
    }
    return result;
}

void requireColumnsInside(const BandRow& band, int columns)
{
    if (band.left + 1 < band.right && (band.left + 1 < 0 || band.right > columns))
        throw std::out_of_range("band columns outside the image");
}
