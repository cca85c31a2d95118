// The label's top and bottom edge rows on a vertical intensity profile.
#include "ifinder/FullCal.h"

#include "Log.h"

#include <algorithm>
#include <stdexcept>

namespace {

// A stretch's crossing level lies 40 % of its span above its minimum.
constexpr double CROSSING_FRACTION = 0.4;
// A stretch whose span is below this is treated as holding no edge.
constexpr double MIN_WINDOW_RANGE = 250.0;

// A profile read with a bounds test: a negative index is out of range as well.
double sample(const std::vector<double>& scan, int index)
{
    // Rejects a negative index here, before it can become a huge size_t; an index past the end
    // throws from at().
    if (index < 0)
        throw std::out_of_range("FullCal: profile index below 0");
    return scan.at(size_t(index));
}

// The samples first..last of the profile, both ends included.
std::vector<double> stretch(const std::vector<double>& scan, int first, int last)
{
    // Returns an empty vector when first is past last.
    std::vector<double> values;
    for (int i = first; i <= last; ++i)
        values.push_back(sample(scan, i));
    return values;
}

double range(const std::vector<double>& values)
{
    if (values.empty())
        return 0.0;
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    return *high - *low;
}

// Example: values spanning 100..600 give 100 + 0.4 × 500 = 300.
double crossingLevel(const std::vector<double>& values)
{
    if (values.empty())
        return 0.0;
    return *std::min_element(values.begin(), values.end()) + CROSSING_FRACTION * range(values);
}

}  // namespace

// The coarse edge is the first sample above criticalValue, moved 10 rows up. If no sample is above
// it, top keeps its value from before the call. That edge is then refined in three passes.
void FullCal::alignTop(short& top, double criticalValue, std::vector<double>& scan)
{
    LOG_CON_FILE(LOG_LEVEL, QStringLiteral("top|criticalValue| : %1|%2 ").arg(top).arg(criticalValue, 0, 'g', 6));
    const int n = int(scan.size());
    for (int j = 0; j < n; ++j) {
        if (scan[j] > criticalValue) {
            top = short(j);
            break;
        }
    }
    if (top >= 10)
        top -= 10;
    // A coarse edge at or above row 10 becomes 0 or less and ends the search there.
    if (top <= 0)
        return;

    // The first rise above the 40 % level of everything before the coarse edge.
    const std::vector<double> before = stretch(scan, 0, top - 1);
    const double beforeLevel = crossingLevel(before);
    for (int i = 1; i < int(before.size()); ++i) {
        if (before[i - 1] <= beforeLevel && before[i] > beforeLevel) {
            top = short(i);
            break;
        }
    }

    const int start = top > 30 ? top - 30 : 0;
    // The window spans rows top - 30 to top + 6; a top near the profile's end makes the read
    // throw.
    const std::vector<double> window = stretch(scan, start, top + 6);
    // A flat window means there is no edge, and top becomes 0.
    if (range(window) < MIN_WINDOW_RANGE) {
        top = 0;
        return;
    }
    const double windowLevel = crossingLevel(window);
    // k + 2 < size excludes the last two samples as crossing starts; the crossing must go from
    // strictly below to strictly above.
    for (int k = 0; k + 2 < int(window.size()); ++k) {
        if (window[k] < windowLevel && window[k + 1] > windowLevel) {
            top = short(start + k);
            break;
        }
    }

    // The steepest rise near the crossing; among equal steps the larger row stays.
    int steepest = -1;
    double largest = 0.0;
    // The scan runs from larger rows to smaller ones, and the strict > keeps the first maximum
    // found. Only rises count; without a rise, top falls back to the window start.
    for (int k = top + 5; k >= std::max(top - 9, 1); --k) {
        const double d = sample(scan, k + 1) - sample(scan, k);
        if (d > largest) {
            largest = d;
            steepest = k;
        }
    }
    top = short(steepest >= 0 ? steepest : start);
}

// An empty profile throws at the first read.
void FullCal::alignBottom(short& bottom, double criticalValue, std::vector<double>& scan)
{
    LOG_CON_FILE(LOG_LEVEL,
                 QStringLiteral("bottom|criticalValue| : %1|%2 ").arg(bottom).arg(criticalValue, 0, 'g', 6));
    const int n = int(scan.size());
    double largest = sample(scan, 0);
    double smallest = largest;
    int peak = 0;
    for (int i = 1; i < n; ++i) {
        smallest = std::min(smallest, scan[i]);
        if (scan[i] > largest) {
            largest = scan[i];
            peak = i;
        }
    }
    // The last sample above criticalValue at row 1 or later; if none exists, bottom keeps its
    // prior value.
    for (int j = n - 1; j >= 1; --j) {
        if (scan[j] > criticalValue) {
            bottom = short(j);
            break;
        }
    }
    LOG_CON(LOG_LEVEL, QStringLiteral("Bottom check at %1").arg(bottom));
    LOG_CON(LOG_LEVEL, QStringLiteral("Max Location at %1").arg(peak));

    // A single narrow peak has nothing bright more than 10 rows away on either side.
    const double sideLevel = smallest + 0.7 * (largest - smallest);
    bool somethingLeft = false;
    if (peak - 10 > 0) {
        for (int i = 0; i <= peak - 11; ++i) {
            if (scan[i] > sideLevel) {
                LOG_CON(LOG_LEVEL, QStringLiteral("Something left at %1").arg(i));
                somethingLeft = true;
                break;
            }
        }
    }
    bool somethingRight = false;
    if (n - 1 > peak + 10) {
        for (int i = n - 1; i >= peak + 11; --i) {
            if (scan[i] > sideLevel) {
                LOG_CON(LOG_LEVEL, QStringLiteral("Something right at %1").arg(i));
                somethingRight = true;
                break;
            }
        }
    }
    // The peak row becomes the bottom only when both sides lack a bright sample.
    if (!somethingLeft) {
        LOG_CON(LOG_LEVEL, QStringLiteral("Nothing to the left"));
        if (!somethingRight) {
            LOG_CON(LOG_LEVEL, QStringLiteral("Nothing to the right"));
            bottom = short(peak);
            LOG_CON(LOG_LEVEL, QStringLiteral("DEAD!!!!!!!!!!!!"));
            return;
        }
    }

    if (bottom + 10 < n - 1)
        bottom += 10;
    if (bottom >= n)
        return;
    const std::vector<double> tail = stretch(scan, bottom, n - 1);
    if (tail.empty())
        return;
    const double tailLevel = crossingLevel(tail);
    // Finds the first falling crossing of the 40 % level of the tail, with bottom moved 10 rows
    // down beforehand when room allows.
    for (int k = 0; k + 2 < int(tail.size()); ++k) {
        if (tail[k] > tailLevel && tail[k + 1] < tailLevel) {
            bottom = short(bottom + k);
            break;
        }
    }
    LOG_CON(LOG_LEVEL, QStringLiteral("Do we roll from %1 ?").arg(bottom));

    bool higherLater = false;
    if (bottom + 10 < n) {
        const double from = sample(scan, bottom);
        for (int i = bottom + 10; i < n; ++i)
            if (scan[i] > from) {
                higherLater = true;
                break;
            }
    }
    // When any sample 10 or more rows later is brighter, bottom follows the falling run. It stops
    // after 4 non-falling steps in a row.
    if (higherLater) {
        LOG_CON(LOG_LEVEL, QStringLiteral("Rolling"));
        int flatSteps = 0;
        for (int i = bottom + 1; i < n && flatSteps < 4; ++i) {
            if (scan[i] < scan[i - 1]) {
                bottom = short(i);
                flatSteps = 0;
            } else {
                ++flatSteps;
            }
        }
        LOG_CON(LOG_LEVEL, QStringLiteral("Rolled to %1").arg(bottom));
    } else {
        LOG_CON(LOG_LEVEL, QStringLiteral("Not Rolling"));
    }

    if (bottom - 7 >= n)
        return;
    // A bottom under 7 makes this read throw through the negative-index test.
    const std::vector<double> window = stretch(scan, bottom - 7, std::min(bottom + 29, n - 1));
    if (range(window) < MIN_WINDOW_RANGE) {
        // A flat window puts the bottom on the last row.
        bottom = short(n - 1);
        return;
    }
    LOG_CON(LOG_LEVEL, QStringLiteral("PAST LAST ENCOUNTER"));
    const double level = crossingLevel(window);

    // The falling crossing nearest the profile's end; one within the first 15 samples is passed
    // over once in favour of an earlier one.
    const std::vector<double> rest = stretch(scan, bottom, n - 1);
    int taken = -1;
    int remembered = -1;
    // The scan runs from the end. A crossing past index 15 is taken at once; one at 15 or below is
    // remembered, and the next earlier crossing is taken instead. Example: crossings at 12 and 5
    // give 5; crossings at 20 and 12 give 20.
    for (int i = int(rest.size()) - 1; i >= 1; --i) {
        if (!(rest[i - 1] > level && rest[i] < level))
            continue;
        if (remembered >= 0 || i > 15) {
            taken = i;
            break;
        }
        remembered = i;
    }
    if (taken < 0)
        taken = remembered >= 0 ? remembered : 0;
    bottom = short(bottom + taken);
    LOG_CON(LOG_LEVEL, QStringLiteral("Last Encounter set: %1").arg(bottom));

    // The steepest fall near it; among equal steps the smaller row stays.
    int steepest = -1;
    double deepest = 0.0;
    // The window is clipped at n - 3. The strict > keeps the smaller row among equal steps, and
    // without any fall the bottom becomes 0.
    for (int k = bottom - 5; k <= bottom + 9 && k <= n - 3; ++k) {
        const double d = sample(scan, k + 1) - sample(scan, k);
        if (d < 0 && -d > deepest) {
            deepest = -d;
            steepest = k;
        }
    }
    bottom = short(steepest >= 0 ? steepest : 0);
}
