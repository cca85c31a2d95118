// The lymph-mono and platelet boundary finder.
#include "ifinder/interfaces/LmPlt.h"

#include "Log.h"
#include "cbc/OxelResultSet.h"
#include "ifinder/FullAnalysis.h"
#include "ifinder/ZubMath.h"
#include "ifinder/interfaces/StepSearch.h"

#include <QDebug>

#include <cmath>
#include <cstdint>

namespace {
// A step in the scaled expected profile that falls below this, after truncation, ends the platelet
// peak walk.
constexpr double DROP_LIMIT = -130.0;
}  // namespace

// The window covers columns from 1406 to 438 before the image's column count.
LmPlt::LmPlt(Img::Image& image, BoxOInterfaces& interfaces) : Interface(image, interfaces, true)
{
    slope = -0.02;
    minIntensity = 1800;
    maxIntensity = 6500;
    windowStart = short(image.get_NumCol() - 1406);
    windowEnd = short(image.get_NumCol() - 438);
    direction = true;
    chunkRows = DEFAULT_LP_CHUNK_SIZE;
}

bool LmPlt::findInterface(FullAnalysis* super)
{
    chunkPositions.clear();
    std::vector<double> list;
    locateInterface(super, list);
    interfaces.lmPlt.setList(formatChunkOutput());
    found = verifyInterface(super, list);
    LOG_CON(LogLevel::ALL, QStringLiteral("HERE %1").arg(found ? QStringLiteral("Found lmPlt")
                                                                : QStringLiteral("Did NOT Find lmPlt")));
    return found;
}

// Looks only at pairs k, k + 1 with k from max(first, 0) up to but not including last, and within
// the scan; a range with first ≥ last gives -1.
int LmPlt::steepestStep(const std::vector<double>& scan, int first, int last, bool rising)
{
    // The best is kept as a whole number: a later step must beat its integer part.
    double best = 0.0;
    int step = -1;
    for (int k = std::max(first, 0); k < last && k + 1 < int(scan.size()); ++k) {
        const double d = scan[size_t(k + 1)] - scan[size_t(k)];
        if ((rising ? d > 0 : d < 0) && std::fabs(d) > best) {
            best = std::trunc(std::fabs(d));
            step = k;
        }
    }
    return step;
}

void LmPlt::locateInterface(FullAnalysis*, std::vector<double>& list)
{
    // Synthetic tubes use the synthetic row scan and rising steps, while others use the normal row
    // scan and falling steps.
    const bool synthetic = interfaces.tubeType == BoxOInterfaces::SYNTHETIC;
    const auto scanKind = synthetic ? &Interface::getSyntheticRow : &Interface::getRowScan;
    qDebug() << "lmplt start/end before dynamic = " << windowStart << "/" << windowEnd;
    const double savedStart = windowStart;
    const double savedEnd = windowEnd;
    // Kept in the base, where the walks between two finders' boundaries find this finder's first row.
    centerRowOffset = short(StepSearch::bandHalfHeight(interfaces));
    const int half = centerRowOffset;
    const double centre = interfaces.buffyCenterRow.get();
    const double limit = centre + half;
    // One band starts at each row, overlapping the next. The bounds match GransLm's, with no clamp
    // at row 0 and no last-row cap.
    for (int row = int(std::trunc(centre - half)); row <= limit && row + DEFAULT_LP_CHUNK_SIZE <= limit; ++row) {
        int step = -1;
        if (findRowStartEnd(short(row), savedStart, savedEnd)) {
            std::vector<double> scan = scanKind(windowStart, windowEnd, image, short(row), DEFAULT_LP_CHUNK_SIZE);
            filter.apply(scan);
            int first = 0, last = -1;
            // A band outside the image gives an empty scan: no range, no step.
            if (StepSearch::fallingRange(scan, LOWER_RESTRICTION_PCT, UPPER_RESTRICTION_PCT, synthetic, first, last))
                step = steepestStep(scan, first, last, synthetic);
        }
        // The step is relative to the row's window, so the window start turns it into an absolute
        // column.
        if (step >= 0) {
            list.push_back(windowStart + step);
            chunkPositions.push_back(windowStart + step);
        } else {
            chunkPositions.push_back(-1.0);
        }
    }
}

bool LmPlt::findRowStartEnd(short row, double savedStart, double savedEnd)
{
    const short start = short(std::trunc(savedStart));
    const short end = short(std::trunc(savedEnd));
    windowStart = start;
    windowEnd = end;
    std::vector<double> e = getExpRowScan(start, end, image, row, DEFAULT_LP_CHUNK_SIZE);
    const std::vector<double> b = getBuffyRowScan(start, end, image, row, DEFAULT_LP_CHUNK_SIZE);
    const std::vector<double> r = getRowScan(start, end, image, row, DEFAULT_LP_CHUNK_SIZE);
    // A band outside the image has no profiles to place a window on.
    if (e.empty())
        return false;

    // Unlike GransLm, the profile is scaled before the peak walk, so DROP_LIMIT applies to scaled
    // values.
    StepSearch::scaleToPeakAndSmooth(e);

    // The level and the drop stay doubles: a scale of 0 gives values that no integer holds.
    int inP = 0;
    int dropAt = 0;
    int searchStart = 1;
    // Tracks the highest index and stops at the first steep drop. Scaled values 100, 900, 750 give
    // inP = 1, then a drop of -150 at j = 2, so dropAt = 2 and searchStart = 3. With no drop,
    // searchStart stays 1 and inP is not refined.
    if (e.size() >= 2) {
        double level = -1.0;
        for (size_t j = 1; j < e.size(); ++j) {
            if (e[j] > level) {
                inP = int(j);
                level = std::trunc(e[j]);
            }
            if (std::trunc(e[j] - e[j - 1]) < DROP_LIMIT) {
                dropAt = int(j);
                searchStart = int(j) + 1;
                break;
            }
        }
    }
    // When the start lies past the buffy profile, inL is 0 and the granulocyte peak is searched
    // from index 1.
    const int inL = searchStart >= int(b.size()) ? 0 : StepSearch::largestFrom(b, searchStart, int(b.size()), 0);
    const int inG = StepSearch::largestFrom(r, inL + 1, int(r.size()), 0);
    if (dropAt > 1)
        inP = StepSearch::largestFrom(e, 1, dropAt, inP);

    // platsLoc fills both the platelet and the lymph-mono slots.
    return StepSearch::windowFromSteps(savedStart, inP, inG, platsLoc, platsLoc, gransLoc, windowStart, windowEnd);
}

bool LmPlt::verifyInterface(FullAnalysis* super, std::vector<double>& list)
{
    // When the band columns are not continuous, outliers beyond STD_DEVS are removed and the
    // remaining span is tested. A failure returns false only when setError returns true; otherwise
    // the remaining list is still averaged.
    if (isFirstDerivativeContinuous(MAX_LM_FIRSTDERIV_SPREAD, MAX_FIRSTDERIV_CONTINUITY)) {
        qDebug() << "LmPlts are first derivative continuous";
    } else {
        qDebug() << "Failed continuous - removing deviations";
        bool failed = false;
        if (removeOutliersRSE(list, STD_DEVS)) {
            qDebug() << "Failed continuous - checking range";
            double min = 0.0, max = 0.0;
            getRange(list, min, max);
            if (max - min >= MAX_LM_PLATELET_RANGE) {
                qDebug() << "FAILED - bad range: " << max - min;
                failed = true;
            }
        } else {
            qDebug() << "FAILED - outliers";
            failed = true;
        }
        if (failed && super->resultSet.setError(OxelResultSet::I5_UNREADABLE))
            return false;
    }
    if (list.empty())
        return false;
    // The mean of the absolute band columns is stored as the lymph-mono/platelet boundary.
    position = ZubMath::Statistics::Average(list);
    interfaces.lmPlt.set(position);
    return true;
}
