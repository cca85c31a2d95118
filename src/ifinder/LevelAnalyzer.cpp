// One label level: its band boundaries, the comparison with the preset and its results.
#include "ifinder/LevelAnalyzer.h"

#include "cbc/OxelResultSet.h"
#include "ifinder/CalInterfaces.h"

#include <QDebug>

#include <cmath>
#include <stdexcept>

namespace {

// A band of the level: [first, end), both -1 while the slot is empty.
struct Band {
    int first = -1;
    int end = -1;
    // An empty band has length 0, since −1 − (−1) = 0, so the first qualifying run is always
    // longer than an empty slotA.
    int length() const { return end - first; }
    bool empty() const { return first < 0; }
};

// A negative index is rejected before it is converted to size_t. Indices past the end throw from
// at().
double at(const std::vector<double>& scan, int index)
{
    if (index < 0)
        throw std::out_of_range("LevelAnalyzer: profile index below 0");
    return scan.at(size_t(index));
}

// The band threshold lies 30% of the way from the profile's minimum to its maximum: a minimum of
// 100 and a maximum of 1100 give 400.
constexpr double THRESHOLD_FRACTION = 0.3;
// Each flank level lies 35% of the way from its valley up to the peak: a valley of 200 and a peak
// of 1200 give 550.
constexpr double FLANK_FRACTION = 0.35;
// The darkest a valley can start from, and the columns kept clear of the bands by the peak search.
constexpr int VALLEY_START = 4096;
constexpr int PEAK_MARGIN = 5;
// In areSimilarEnough, a length difference of at most this counts as equal. Up to NEAR_BAND counts
// as shorter or longer, and anything beyond ends the comparison at once.
constexpr double EQUAL_BAND = 1.0;
constexpr double NEAR_BAND = 3.0;

}  // namespace

LevelAnalyzer::LevelAnalyzer(FullCal* fullCal, FullCal::levels level, short row, CalInterfaces& interfaces,
                             OxelResultSet& results, CalInterfaces& presetInterfaces,
                             FullCal::parameterRanges ranges, unsigned long long color, double ppm)
    : fullCal(fullCal),
      row(row),
      interfaces(interfaces),
      results(results),
      presetInterfaces(presetInterfaces),
      ranges(ranges),
      color(color),
      cbc(ppm),
      level(level)
{
    // The profile spans the image's full width at `row`.
    scan = FullCal::getCalScan(0, unsigned(fullCal->image.get_NumCol() - 1), fullCal->image, row);
}

LevelAnalyzer::~LevelAnalyzer() = default;

bool LevelAnalyzer::getScanMin(std::vector<double>& scan, short* out, bool max)
{
    if (scan.empty())
        return false;
    // Values are truncated to short as they are taken, so 5.7 becomes 5. A later 5.2 still
    // compares as greater than 5 and stores 5 again.
    short extreme = short(scan[0]);
    for (double value : scan)
        if (max ? value > extreme : value < extreme)
            extreme = short(value);
    *out = extreme;
    return true;
}

bool LevelAnalyzer::analyze()
{
    qDebug("Level Analyzer: analyze()");
    // An empty profile is a failed level, not a range error from the spike removal.
    while (!scan.empty() && FullCal::removeInappropriateIntensitySpikes(scan))
        qDebug("Removed info from Level");

    short minimum = 0;
    short maximum = 0;
    if (!getScanMin(scan, &minimum, false) || !getScanMin(scan, &maximum, true))
        return false;
    // The threshold is kept as a double, so it can fall between whole intensity values.
    threshold = minimum + THRESHOLD_FRACTION * (double(maximum) - double(minimum));
    const int n = int(scan.size());
    if (n < 2)
        return false;

    // Bright runs of at least 60 samples, offered to two band slots; a run still open at the
    // second-to-last sample is dropped.
    Band slotA;
    Band slotB;
    int runStart = -1;
    // The loop stops at n − 2. A run that is still bright there never reaches a dark sample and is
    // never offered to a slot.
    for (int i = 0; i <= n - 2; ++i) {
        // Written as "not below the threshold", so a NaN sample counts as bright.
        const bool bright = !(threshold > scan[i]);
        if (bright) {
            if (runStart < 0)
                runStart = i;
            continue;
        }
        // With runs A, B and C in order, A and B fill the slots. C then replaces slotA's occupant
        // (A) whether it is shorter or longer, so the earliest of three runs is dropped.
        if (runStart >= 0 && i - runStart >= MIN_BAND_LENGTH) {
            const Band run{runStart, i};
            if (run.length() <= slotA.length()) {
                slotA = run;
            } else {
                slotA = slotB;
                slotB = run;
            }
        }
        runStart = -1;
    }
    if (slotA.empty() || slotB.empty())
        return false;
    qDebug("NO ERROR\n");
    // The upper band is the one that starts at the smaller index. It supplies I0/I1 and the other
    // band supplies I4/I5.
    const Band& upper = slotA.first < slotB.first ? slotA : slotB;
    const Band& lower = slotA.first < slotB.first ? slotB : slotA;
    interfaces.positions[0] = float(upper.first);
    interfaces.positions[1] = float(upper.end);
    interfaces.positions[4] = float(lower.first);
    interfaces.positions[5] = float(lower.end);

    // I2 and I3 are written only where a crossing is found. Otherwise they keep whatever
    // `interfaces` held before.
    findPeakFlanks();

    short border = -1;
    fullCal->alignRight(level, border, threshold, scan);
    interfaces.positions[6] = float(border);

    // Codes 1..3 map to the columns 0..2 of `ranges`. Codes 0 and 4, meaning a band far off, mark
    // the level unfound.
    const unsigned code = areSimilarEnough(interfaces, presetInterfaces);
    if (code >= 1 && code <= 3) {
        setResults(int(code) - 1);
        return true;
    }
    setResultsUnfound();
    return false;
}

void LevelAnalyzer::findPeakFlanks()
{
    const float i2 = interfaces.positions[1];
    const float i5 = interfaces.positions[4];
    qDebug() << "2 - 5: " << i2 << PEAK_MARGIN << i5;

    // Extremes are held as whole numbers: among samples with the same whole part the later one
    // wins the peak, the earlier one a valley.
    int peak = -1;
    int peakIndex = -1;
    // The peak search stays PEAK_MARGIN columns clear of both bands' inner ends.
    for (int k = int(i2 + PEAK_MARGIN); k < i5 - PEAK_MARGIN; ++k) {
        const double value = at(scan, k);
        // The double sample is compared against the truncated int peak, as the header comment
        // describes.
        if (value > peak) {
            peak = int(value);
            peakIndex = k;
        }
    }
    int leftValley = VALLEY_START;
    int leftIndex = -1;
    // The valley searches include the band edges and the peak column itself.
    for (int j = int(i2); j <= peakIndex; ++j) {
        const double value = at(scan, j);
        if (value < leftValley) {
            leftValley = int(value);
            leftIndex = j;
        }
    }
    // Without a peak this reads index -1: the range error ends the level analyses.
    int rightValley = VALLEY_START;
    int rightIndex = -1;
    for (int j = peakIndex; j <= i5; ++j) {
        const double value = at(scan, j);
        if (value < rightValley) {
            rightValley = int(value);
            rightIndex = j;
        }
    }

    const double leftLevel = leftValley + FLANK_FRACTION * (peak - leftValley);
    const double rightLevel = rightValley + FLANK_FRACTION * (peak - rightValley);
    // Finds the first upward crossing of the left flank level, between the valley and the peak.
    for (int j = leftIndex; j <= peakIndex - 1; ++j) {
        if (at(scan, j) < leftLevel && at(scan, j + 1) >= leftLevel) {
            interfaces.positions[2] = float(j);
            break;
        }
    }
    // Finds the first downward crossing. At j == rightIndex this reads j + 1, one past the valley.
    for (int j = peakIndex + 1; j <= rightIndex; ++j) {
        if (at(scan, j) >= rightLevel && at(scan, j + 1) < rightLevel) {
            interfaces.positions[3] = float(j);
            break;
        }
    }
}

unsigned LevelAnalyzer::areSimilarEnough(CalInterfaces& measured, CalInterfaces& preset)
{
    qDebug("Entering areSimilarEnough()...");
    double measuredLengths[6];
    double presetLengths[6];
    for (int k = 1; k <= 6; ++k) {
        // Computes six lengths between consecutive positions 0..6. at() throws if either record
        // has fewer than seven positions.
        measuredLengths[k - 1] = double(measured.positions.at(k) - measured.positions.at(k - 1));
        qDebug() << "New length: " << measuredLengths[k - 1];
    }
    qDebug() << "Try L1: " << preset.positions.at(1);
    for (int k = 1; k <= 6; ++k) {
        presetLengths[k - 1] = double(preset.positions.at(k) - preset.positions.at(k - 1));
        qDebug() << "Preset length: " << presetLengths[k - 1];
    }

    int equal = 0;
    int shorter = 0;
    int longer = 0;
    for (int k = 0; k < 6; ++k) {
        const double d = measuredLengths[k] - presetLengths[k];
        if (std::abs(d) <= EQUAL_BAND)
            ++equal;
        else if (std::abs(d) <= NEAR_BAND)
            ++(d < 0 ? shorter : longer);
        else
            return d < 0 ? 0 : 4;
    }
    // Example: equal 2, shorter 1, longer 3 gives 3. Equal 3 and shorter 3 gives 2. Equal 2 and
    // shorter 4 gives 1.
    if (longer > equal)
        return longer >= shorter ? 3 : 1;
    return equal >= shorter ? 2 : 1;
}

void LevelAnalyzer::setResults(int choice)
{
    auto set = [this](OxelResultSet::param p, double value) { results.getResult(p)->set(value); };
    auto get = [this](OxelResultSet::param p) { return results.getResult(p)->get(); };
    set(OxelResultSet::GRANS, ranges.grans[choice]);
    set(OxelResultSet::HCT, ranges.hct[choice]);
    set(OxelResultSet::HGB, ranges.hgb[choice]);
    set(OxelResultSet::LYMPHS, ranges.lymphs[choice]);
    set(OxelResultSet::MCHC, ranges.mchc[choice]);
    set(OxelResultSet::PLT, ranges.plt[choice]);
    // MCHC is then recomputed as HGB × 100 / HCT, replacing the range value. WBC is set before
    // PGRANS and PLYMPHS because both are divided by it.
    results.setError(OxelResultSet::CBC_RANGE_FORCE_TRUE);
    set(OxelResultSet::MCHC, get(OxelResultSet::HGB) * 100 / get(OxelResultSet::HCT));
    set(OxelResultSet::WBC, get(OxelResultSet::GRANS) + get(OxelResultSet::LYMPHS));
    set(OxelResultSet::PGRANS, get(OxelResultSet::GRANS) * 100 / get(OxelResultSet::WBC));
    set(OxelResultSet::PLYMPHS, get(OxelResultSet::LYMPHS) * 100 / get(OxelResultSet::WBC));
}

void LevelAnalyzer::setResultsUnfound()
{
    // All nine results are set to −1, including the values that setResults derives.
    for (OxelResultSet::param p : {OxelResultSet::GRANS, OxelResultSet::HCT, OxelResultSet::HGB, OxelResultSet::LYMPHS,
                                   OxelResultSet::MCHC, OxelResultSet::PGRANS, OxelResultSet::PLT,
                                   OxelResultSet::PLYMPHS, OxelResultSet::WBC})
        results.getResult(p)->set(-1);
}
