// The step searches the buffy-coat finders share.
#include "ifinder/interfaces/StepSearch.h"

#include "ifinder/Interface.h"
#include "ifinder/ZubMath.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace StepSearch {

// Shared, stateless step searches over chunk scans. fallingRange narrows a scan to the stretch
// where a falling step can lie, steepestFall and steepestRise pick the largest drop or rise inside
// such a range, and largestFrom finds a landmark maximum. windowFromSteps turns the step indices
// into image columns, and bandHalfHeight derives a band size from the tube landmarks.
bool fallingRange(std::vector<double>& scan, double lowPct, double highPct, bool synthetic, int& first,
                  int& last)
{
    const int n = int(scan.size());
    if (n < 2)
        return false;
    first = 0;
    last = n - 2;
    if (synthetic)
        return true;
    double min = 0.0, max = 0.0;
    Interface::getRange(scan, min, max);
    const double range = max - min;
    const double low = min + range * lowPct;
    // Worked example: n = 5, min 0, max 100, lowPct 0.2 gives low = 20. If scan[3] >= 20 then last
    // = 4; otherwise a walk back that first meets a value >= 20 at k = 1 sets last = 2, so the
    // fall from scan[1] to scan[2] stays inside [first, last).
    if (scan[size_t(n - 2)] >= low) {
        last = n - 1;
    } else {
        for (int k = n - 3; k >= 0; --k)
            if (scan[size_t(k)] >= low) {
                last = k + 1;
                break;
            }
    }
    // scan[0] is not tested. With high = 60 and scan = 90, 80, 70, 50, the first value at or below
    // 60 is at k = 3, so first = 2 and the step into it is kept.
    if (last > 1) {
        const double high = min + range * highPct;
        if (scan[1] > high) {
            for (int k = 2; k < last; ++k)
                if (scan[size_t(k)] <= high) {
                    first = k - 1;
                    break;
                }
        }
    }
    return true;
}

int steepestFall(const std::vector<double>& scan, int first, int last)
{
    double drop = 0.0;
    int step = -1;
    // The size test bounds k even when last runs past the scan. The strict > keeps the lower k
    // when drops are equal.
    for (int k = std::max(first, 0); k < last && k + 1 < int(scan.size()); ++k) {
        const double d = scan[size_t(k + 1)] - scan[size_t(k)];
        if (d < 0 && -d > drop) {
            drop = -d;
            step = k;
        }
    }
    return step;
}

int steepestRise(const std::vector<double>& scan, int first, int last)
{
    double rise = 0.0;
    int step = -1;
    for (int k = std::max(first, 0); k < last && k + 1 < int(scan.size()); ++k) {
        const double d = scan[size_t(k + 1)] - scan[size_t(k)];
        if (d > rise) {
            rise = d;
            step = k;
        }
    }
    return step;
}

int largestFrom(const std::vector<double>& scan, int from, int to, int none)
{
    // Starting at -1.0 means a value of -1.0 or below never qualifies, so `none` is returned for
    // such a range.
    double best = -1.0;
    int index = none;
    for (int k = std::max(from, 0); k < to && k < int(scan.size()); ++k)
        if (scan[size_t(k)] > best) {
            best = scan[size_t(k)];
            index = k;
        }
    return index;
}

int bandHalfHeight(const BoxOInterfaces& interfaces)
{
    // std::trunc cuts toward zero, so a negative result rounds up, as in -3.5 becoming -3.
    return int(std::trunc(((interfaces.tubeBottom.get() - interfaces.tubeTop.get()) - 10.0) * 0.5));
}

void scaleToPeakAndSmooth(std::vector<double>& scan)
{
    if (scan.empty())
        return;
    double top = scan[0];
    for (const double x : scan)
        top = std::max(top, x);
    for (double& x : scan)
        x = x * 10000.0 / top;
    ZubMath::Statistics::movingAverageSmooth(scan);
}

bool windowFromSteps(int savedStart, int inP, int inG, short platsLoc, short fallbackStart, short gransLoc,
                     short& windowStart, short& windowEnd)
{
    constexpr int LAST_WINDOW_COLUMN = 2300;
    // The sums are narrowed to 16 bits before the range test, so the 0..2300 check sees the
    // narrowed column. For example, savedStart 100 and inP 40 give 140.
    const int newStart = std::int16_t(int(std::trunc(savedStart + inP)));
    int newEnd = std::int16_t(int(std::trunc(savedStart + inG)));
    // This swap happens before the range test, so a gransLoc of -1 sends the end below 0 and takes
    // the fallback branch, which then returns false.
    if (newEnd < platsLoc)
        newEnd = gransLoc;
    if (newStart < 0 || newEnd < 0 || newStart > LAST_WINDOW_COLUMN || newEnd > LAST_WINDOW_COLUMN) {
        qDebug() << "inP or inG fail";
        // Landmarks that were never found are −1: no window for this band.
        if (fallbackStart < 0 || gransLoc < 0)
            return false;
        windowStart = fallbackStart;
        windowEnd = gransLoc;
    } else {
        windowStart = short(newStart);
        windowEnd = short(newEnd);
    }
    return true;
}

}  // namespace StepSearch
