// The granulocyte and lymph-mono boundary finder.
#include "ifinder/interfaces/GransLm.h"

#include "ConsoleBatch.h"
#include "Log.h"
#include "cbc/OxelResultSet.h"
#include "ifinder/FullAnalysis.h"
#include "ifinder/ZubMath.h"
#include "ifinder/interfaces/StepSearch.h"

#include <QDebug>

#include <cmath>
#include <cstdint>

namespace {
// Height of the band that starts at each row.
constexpr int CHUNK_ROWS = 10;
// No band starts below this row.
constexpr int LAST_ROW = 200;
// Windows narrower than this start the lymph-mono peak search just after the platelet peak rather
// than at the derivative minimum.
constexpr double NARROW_WINDOW = 70.0;
// Largest span of band columns allowed once outliers are removed.
constexpr double MAX_CLEAN_SPAN = 14.0;
// Fewest band columns that may remain for the mean to be accepted.
constexpr size_t LEAST_POSITIONS = 11;
}  // namespace

// The window covers columns from 1240 to 434 before the image's column count, and markerColour is
// truncated to an unsigned value.
GransLm::GransLm(Img::Image& image, BoxOInterfaces& interfaces, TubeInterface& target, double criticalValue,
                 double markerColour)
    : Interface(image, interfaces, true),
      markerColour(unsigned(markerColour)),
      criticalValue(criticalValue),
      targetInterface(target)
{
    slope = 0.022;
    minIntensity = 2000;
    maxIntensity = 6500;
    windowStart = short(image.get_NumCol() - 1240);
    windowEnd = short(image.get_NumCol() - 434);
    direction = true;
    chunkRows = CHUNK_ROWS;
    bandFilter.init(2.0);
}

bool GransLm::findInterface(FullAnalysis* super)
{
    // Both fields are reset on each call, so a repeated search carries no band height or pending
    // error over from the last one.
    chunkRows = CHUNK_ROWS;
    unreadablePending = false;
    std::vector<double> list;
    locateInterface(super, list);
    // The per-band list is published before verification, so it is stored even when the boundary
    // is rejected.
    targetInterface.setList(formatChunkOutput());
    found = verifyInterface(super, list);
    LOG_CON(LogLevel::ALL, QStringLiteral("HERE %1").arg(found ? QStringLiteral("Found gransLm")
                                                                : QStringLiteral("Did NOT Find gransLm")));
    // The error is set only after verification, and only for human blood tubes, which is when
    // verifyInterface raises the flag.
    if (unreadablePending)
        super->resultSet.setError(OxelResultSet::I4_UNREADABLE);
    return found;
}

void GransLm::locateInterface(FullAnalysis* super, std::vector<double>& list)
{
    qDebug() << "locateInterface" << ":" << 112 << "GransLm::In Standard Approach";
    // Kept in the base, where the walks between two finders' boundaries find this finder's first row.
    centerRowOffset = short(StepSearch::bandHalfHeight(interfaces));
    const int half = centerRowOffset;
    chunkPositions.clear();
    // Each row overwrites the window, so every band derives its window from these saved originals.
    const double savedStart = windowStart;
    const double savedEnd = windowEnd;
    const double centre = interfaces.buffyCenterRow.get();
    // The first row is clamped at 0, and rows advance one at a time, so bands overlap. Centre 120
    // and half 30 give start rows 90 through 140, since 140 + 10 = 150 reaches the limit: 51
    // bands.
    currentRow = std::max(0, int(std::trunc(centre - half)));
    const double limit = centre + half;
    while (currentRow <= limit && currentRow + CHUNK_ROWS <= limit && currentRow <= LAST_ROW) {
        qDebug() << "granslm -- row:" << currentRow;
        qDebug() << "before granslm -- start:" << windowStart << " end:" << windowEnd;
        const bool placed = findRowStartEnd(short(currentRow), savedStart, savedEnd);
        qDebug() << "granslm -- start:" << windowStart << " end:" << windowEnd;
        // A window collapsed to two columns or fewer is widened back to the original end when that
        // end lies beyond it.
        if (windowEnd - windowStart <= 2 && savedEnd > windowEnd) {
            qDebug() << "granslm start-end<3 and end< end_orig, set end = end_orig";
            windowEnd = short(std::trunc(savedEnd));
        }
        // Indices from 0 to 2591 are kept as absolute columns. Any other result, or a band with no
        // window, records -1 in chunkPositions only.
        const double index = placed ? findChunk(super) : -1.0;
        if (index >= 0 && index <= 2591) {
            list.push_back(windowStart + index);
            chunkPositions.push_back(windowStart + index);
        } else {
            chunkPositions.push_back(-1.0);
        }
        ++currentRow;
    }
}

bool GransLm::findRowStartEnd(short row, double savedStart, double savedEnd)
{
    const short start = short(std::trunc(savedStart));
    const short end = short(std::trunc(savedEnd));
    windowStart = start;
    windowEnd = end;
    std::vector<double> e = getExpRowScan(start, end, image, row, CHUNK_ROWS);
    const std::vector<double> b = getBuffyRowScan(start, end, image, row, CHUNK_ROWS);
    const std::vector<double> r = getRowScan(start, end, image, row, CHUNK_ROWS);
    // A band outside the image has no profiles to place a window on.
    if (e.size() < 2)
        return false;

    // The maximum of the smoothed derivative is searched from index 40 on and must be above 0.
    // When none is, maxLoc stays 0, the minimum is skipped and minLoc stays -1.
    std::vector<double> d = derivative(e);
    ZubMath::Statistics::movingAverageSmooth(d);
    qDebug() << "dbuff_stuff.size()" << d.size();
    int maxLoc = 0;
    double best = 0.0;
    for (size_t k = 40; k < d.size(); ++k)
        if (d[k] > best) {
            best = d[k];
            maxLoc = int(k);
        }
    qDebug() << "dBSmaxLoc" << start + maxLoc;
    int minLoc = -1;
    if (maxLoc != 0) {
        double least = 100000.0;
        for (int k = 0; k < maxLoc; ++k)
            if (d[size_t(k)] < least) {
                least = d[size_t(k)];
                minLoc = k;
            }
    }
    qDebug() << "dBSminLoc" << start + minLoc;

    // Scaling happens after the derivative, so the derivative is taken on the unscaled expected
    // profile.
    StepSearch::scaleToPeakAndSmooth(e);

    // The level stays a double: a scale of 0 gives values that no integer holds.
    int inP = 0;
    // inP becomes the first index before minLoc whose value exceeds the truncated level of the
    // highest value so far.
    if (minLoc > 1) {
        double level = -1.0;
        for (int k = 1; k < minLoc; ++k)
            if (e[size_t(k)] > level) {
                inP = k;
                level = std::trunc(e[size_t(k)]);
            }
    }
    const int searchStart = savedEnd - savedStart < NARROW_WINDOW ? inP + 1 : minLoc;
    int inG = 0;
    // A start outside the buffy profile, such as minLoc = -1, skips the lymph-mono peak and
    // searches the red profile from index 1.
    if (searchStart < 0 || searchStart >= int(b.size())) {
        inG = StepSearch::largestFrom(r, 1, int(r.size()), 0);
    } else {
        const int inL = StepSearch::largestFrom(b, searchStart, int(b.size()), 0);
        inG = StepSearch::largestFrom(r, inL + 1, int(r.size()), 0);
    }
    if (minLoc > 1)
        inP = StepSearch::largestFrom(e, 1, minLoc, inP);

    // The row's success depends on StepSearch::windowFromSteps, which receives the platelet and
    // granulocyte indices, the saved start, the landmark fields and the window fields.
    return StepSearch::windowFromSteps(savedStart, inP, inG, platsLoc, lmsLoc, gransLoc, windowStart, windowEnd);
}

double GransLm::findChunk(FullAnalysis*)
{
    // scanFunction defaults to the Wexo scan and is read at the current row with the current
    // window.
    std::vector<double> scan = scanFunction(windowStart, windowEnd, image, short(currentRow), CHUNK_ROWS);
    bandFilter.apply(scan);
    double min = 0.0, max = 0.0;
    int minIndex = -1, maxIndex = -1;
    getRange(scan, min, max, minIndex, maxIndex);
    // getRange leaves an index at −1 when the first value holds the extreme.
    minIndex = std::max(minIndex, 0);
    maxIndex = std::max(maxIndex, 0);
    qDebug() << "min:" << min << "max" << max << "minLoc" << windowStart + minIndex << "maxLoc"
             << windowStart + maxIndex;
    const int n = int(scan.size());
    if (n < 2) {
        chunkPositions.push_back(-1.0);
        return -1;
    }
    qDebug() << "Start Search for I4 using Wexo Scan Threshold set by values at inLm and inGrans ";
    qDebug() << "inLM_t = " << lmsLoc << "start = " << windowStart << "end = " << windowEnd
             << "end - start = " << windowEnd - windowStart;
    // The threshold lies criticalValue percent of the way from the scan's minimum to its last
    // value. A minimum of 0.10, a last value of 0.30 and a criticalValue of 50 give 0.20; the
    // first index from the minimum through n - 2 strictly above it is the boundary.
    const double low = min;
    const double high = scan[size_t(n - 1)];
    const double critical = low + (high - low) * criticalValue / 100.0;
    int result = -1;
    for (int k = minIndex; k <= n - 2; ++k)
        if (scan[size_t(k)] > critical) {
            result = k;
            break;
        }
    qDebug() << "LSVHigh = " << high << "LSVLow = " << low << "chunkLoc = " << result << "CV = " << critical;
    // Low contrast rejects the band only when the minimum is above 0.21; otherwise the found index
    // is kept.
    if (high - low < 0.02) {
        qDebug() << " LSVHigh-LSVLow  = " << high - low;
        qDebug() << " LSVHigh-LSVLow  < 0.02";
        qDebug() << " WARNING: LM/Grans - contrast too low -- check LSVLow Value";
        if (low > 0.21) {
            qDebug() << " LSVLow  = " << low;
            qDebug() << " LSVLow  > 0.21 ";
            qDebug() << " LSVLow is likely not in LM region -- refusing to find grans-lm chunk";
            result = -1;
        } else {
            qDebug() << " LSVLow  = " << low;
            qDebug() << " LSVLow  < 0.21 ";
            qDebug() << " LSVLow is likely in LM region -- proceding to find grans-lm chunk";
        }
    }
    return result;
}

bool GransLm::verifyInterface(FullAnalysis*, std::vector<double>& list)
{
    const size_t before = list.size();
    qDebug() << "GransLM size Before: " << before;
    if (isFirstDerivativeContinuous(10, 6)) {
        qDebug() << "GransLM is first derivative continuous";
    } else {
        qDebug() << "removing deviations";
        bool failed = false;
        // When the band columns are not continuous, outliers beyond STD_DEVS are removed. A failed
        // removal, or a remaining span of 14 or more, is a failure; the search still goes on to
        // the count test below.
        if (removeOutliersRSE(list, STD_DEVS)) {
            double min = 0.0, max = 0.0;
            getRange(list, min, max);
            if (max - min >= MAX_CLEAN_SPAN) {
                qDebug() << "Failed range:" << max - min;
                failed = true;
            }
        } else {
            qDebug() << "Failed outliers";
            failed = true;
        }
        if (failed) {
            if (interfaces.tubeType == BoxOInterfaces::HUMAN_BLOOD) {
                qDebug() << " Human Sample - set I4 (granslm) unreadable";
                unreadablePending = true;
            } else {
                qDebug() << " Not Human Sample - did not set I4 (granslm) unreadable";
            }
        }
    }
    if (before == 0) {
        qDebug() << "< 0 chunks found - SE13 could not find I4 (gransLm)";
        return found;
    }
    // Both tests must pass: 40 bands with 12 left gives 0.3 and 12 ≥ 11, so the mean is accepted.
    const double left = double(list.size()) / double(before);
    qDebug() << "GransLM size: " << list.size();
    qDebug() << "gransSizeBefore: " << before;
    qDebug() << "percentLeft: " << left;
    if (left > 0.1 && list.size() >= LEAST_POSITIONS) {
        // The mean of the absolute band columns becomes the position and is stored in the target
        // interface.
        position = ZubMath::Statistics::Average(list);
        qDebug() << "GransLM found at: " << position;
        ConsoleBatch::print("GRANS LM: %f\n", position);
        targetInterface.set(position);
        found = true;
        return true;
    }
    qDebug() << "< 10% of chunks remaining after removal - SE13 could not find I4 (gransLm)";
    qDebug() << " OR: < 11 chunks remaining after removal - SE13 could not find I4 (gransLm)";
    return found;
}
