// The red cell and granulocyte boundary finder.
#include "ifinder/interfaces/RbcGrans.h"

#include "cbc/OxelResultSet.h"
#include "ifinder/FullAnalysis.h"
#include "ifinder/ZubMath.h"
#include "ifinder/interfaces/StepSearch.h"

#include <QDebug>

#include <cmath>

namespace {
// The bands are 5 rows high and step 5 rows, so they do not overlap.
constexpr int CHUNK_ROWS = 5;
// A ratio above this, with granulocytes above the step against red cells from it on, means the
// chunk is not streaming.
constexpr double STREAMING_RATIO = 1.2;
constexpr double MAX_CLEAN_SPAN = 16.0;
// Granulocytes above the step (8 columns) against red cells from it on (11 columns).
double sideRatio(int column, std::vector<double>& rowScan)
{
    // For example, at column 500 the ratio sums columns 493..500 over columns 500..510.
    return Interface::integrateScan(column - 7, column, rowScan) / Interface::integrateScan(column, column + 10, rowScan);
}
}  // namespace

RbcGrans::RbcGrans(Img::Image& image, BoxOInterfaces& interfaces) : Interface(image, interfaces, false)
{
    // The window is fixed relative to the last image column. For example, 2048 columns give
    // 1162..1619.
    windowStart = short(image.get_NumCol() - 886);
    windowEnd = short(image.get_NumCol() - 429);
    slope = -25.0;
    minIntensity = 1000;
    maxIntensity = 4000;
    chunkRows = CHUNK_ROWS;
    direction = true;
    qDebug() << "RbcGrans::RbcGrans start, end = " << windowStart << ", " << windowEnd;
}

bool RbcGrans::findInterface(FullAnalysis* super)
{
    return findVosk(super);
}

bool RbcGrans::findVosk(FullAnalysis* super)
{
    chunkRows = CHUNK_ROWS;
    // Kept in the base, where the walks between two finders' boundaries find this finder's first row.
    centerRowOffset = short(StepSearch::bandHalfHeight(interfaces));
    const int half = centerRowOffset;
    chunkPositions.clear();
    std::vector<double> rbcGransList;
    qDebug() << "RbcGrans::findVosk start, end = " << windowStart << ", " << windowEnd;

    const double centre = interfaces.buffyCenterRow.get();
    const double limit = centre + half;
    const bool synthetic = interfaces.tubeType == BoxOInterfaces::SYNTHETIC;
    // Only whole chunks that end by centre + half are used. For example, centre 100 with half 20
    // takes rows 80, 85, …, 115, which is 8 chunks.
    for (int row = int(std::trunc(centre - half)); row + CHUNK_ROWS <= limit; row += CHUNK_ROWS) {
        std::vector<double> scan = getRowScan(windowStart, windowEnd, image, short(row), CHUNK_ROWS);
        filter.apply(scan);
        int first = 0, last = -1;
        int step = -1;
        if (StepSearch::fallingRange(scan, LOWER_RESTRICTION_PCT, UPPER_RESTRICTION_PCT, synthetic, first, last))
            step = StepSearch::steepestFall(scan, first, last);
        // Covers the full width, so sideRatio indexes image columns directly.
        std::vector<double> rowScan = getRowScan(0, short(image.get_NumCol() - 1), image, short(row), CHUNK_ROWS);
        qDebug() << "ROW = " << row;
        const int column = windowStart + step;
        // 1 keeps the step column and 2 takes the best-ratio column. Any other result also takes
        // that column, but counts the chunk as streaming.
        switch (isGransChunkStreaming(column, rowScan)) {
        case 1:
            rbcGransList.push_back(column);
            chunkPositions.push_back(column);
            break;
        case 2:
            rbcGransList.push_back(correctedColumn);
            chunkPositions.push_back(correctedColumn);
            break;
        default:
            rbcGransList.push_back(correctedColumn);
            chunkPositions.push_back(correctedColumn);
            streamingChunks.push_back(1.0);
            break;
        }
    }

    interfaces.rbcGrans.setList(formatChunkOutput());
    // Counted before outlier removal, so the streaming fraction below is judged against every
    // chunk.
    const size_t sizeBefore = rbcGransList.size();
    qDebug() << "+--- rbcGransSizeTemp" << sizeBefore;

    if (isFirstDerivativeContinuous(10, 6)) {
        qDebug() << "RBC/Grans are first derivative continuous";
    } else {
        qDebug() << "removing deviations";
        bool failed = false;
        if (!removeOutliersRSE(rbcGransList, STD_DEVS)) {
            qDebug() << "RBC/Grans failed outliers";
            failed = true;
        } else {
            double min = 0.0, max = 0.0;
            getRange(rbcGransList, min, max);
            if (max - min >= MAX_CLEAN_SPAN) {
                qDebug() << "RBC/Grans failed range";
                failed = true;
            }
        }
        // A failure ends the search only when setError returns true.
        if (failed && super->resultSet.setError(OxelResultSet::I3_UNREADABLE))
            return false;
    }

    // No chunk at all leaves no fraction to judge (0 / 0): nothing streams.
    const double streaming = sizeBefore > 0 ? double(streamingChunks.size()) / double(sizeBefore) : 0.0;
    qDebug() << "+--- rbcGransSizeTemp" << sizeBefore;
    qDebug() << "+--- rbcGransList.size()" << rbcGransList.size();
    qDebug() << "+--- RBC/GRANS %StreamingChunks = " << 100.0 * streaming;
    qDebug() << "+--- streamingChunks.size() = " << streamingChunks.size();
    // More than half of the chunks streaming ends the search only when setError returns true.
    if (streaming > 0.5 && super->resultSet.setError(OxelResultSet::STREAMING_GRANS)) {
        qDebug() << "The grans are streaming\n";
        return false;
    }

    qDebug() << "**** ---- RBC/Grans size: " << rbcGransList.size();
    if (!rbcGransList.empty()) {
        position = ZubMath::Statistics::Average(rbcGransList);
        interfaces.rbcGrans.set(position);
        found = true;
    }
    return found;
}

// Returns 1, 2 or 3 and leaves correctedColumn set for the caller. correctedColumn is -1 only for
// result 1.
int RbcGrans::isGransChunkStreaming(int column, std::vector<double>& rowScan)
{
    const double ratio = sideRatio(column, rowScan);
    qDebug() << "+--- Streaming Value 1 = " << ratio;
    if (ratio > STREAMING_RATIO) {
        qDebug() << "Streaming Grans --- Initial ratio is acceptable [" << ratio << "]";
        correctedColumn = -1;
        return 1;
    }
    double best = ratio;
    int bestColumn = column;
    // The search toward higher columns stops 50 columns before the float's bottom.
    const double stop = interfaces.floatBottom.get() - 50.0;
    int i = column;
    // The do-while always tests the start column once, even when it already lies at or past the
    // stop.
    do {
        const double r = sideRatio(i, rowScan);
        // The strict comparison keeps the first of equal ratios.
        if (r > best) {
            best = r;
            bestColumn = i;
        }
        ++i;
    } while (i < stop);
    qDebug() << "+--- Streaming Value 2 = " << best;
    correctedColumn = bestColumn;
    if (best > STREAMING_RATIO) {
        qDebug() << "+--- RbcGrans::isGransChunkStreaming: UPDATING THE GRANS!!!\n";
        qDebug() << "Was : " << column;
        qDebug() << "Is  : " << bestColumn;
        return 2;
    }
    qDebug() << "+--- Streaming Chunk Removed: POST_CORRECTION Value = " << best;
    return 3;
}
