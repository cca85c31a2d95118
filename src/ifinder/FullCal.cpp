// The label analysis object: construction, the shared profile tools and the analysis run.
#include "ifinder/FullCal.h"

#include "Log.h"
#include "ifinder/LevelAnalyzer.h"
#include "ifinder/RawImage.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace {

// Expected values of level 1 in parameterRanges field order (hct, hgb, mchc, grans, lymphs, plt),
// each given as low, nominal and high.
constexpr FullCal::parameterRanges LEVEL1_RANGES = {
    {36.9, 37.9, 38.9}, {12.3, 12.9, 13.5}, {31.6, 34.0, 36.6}, {2.2, 2.7, 3.2}, {2.4, 3.0, 3.6}, {90, 100, 110}};
constexpr FullCal::parameterRanges LEVEL2_RANGES = {
    {44.9, 45.9, 46.9}, {14.8, 15.6, 16.4}, {31.6, 34.0, 36.5}, {6.0, 6.5, 7.0}, {3.5, 4.1, 4.7}, {342, 360, 378}};
constexpr FullCal::parameterRanges LEVEL3_RANGES = {
    {65.1, 66.1, 67.1}, {20.6, 21.7, 22.8}, {30.7, 32.8, 35.0}, {28.3, 31.3, 34.3}, {20.2, 22.2, 24.2}, {615, 647, 679}};

// Rows summed on each side of a strip's centre row by getCalScan.
constexpr int STRIP_HALF_HEIGHT = 8;
// The divisor getCalScan applies to every column's sum: the 17 rows from centreRow - 8 to
// centreRow + 8.
constexpr double STRIP_ROWS = 17.0;

}  // namespace

// Keeps pointers to both calibration records, so they must outlive the object. The three level
// ranges start as copies of the tables above and are members, so changing them affects this object
// only.
FullCal::FullCal(RawImage* frame, Cal& current, Cal& preset, double ppm, bool forcePass)
    : QObject(nullptr),
      calPPM(ppm),
      currentCal(&current),
      presetCal(&preset),
      levelRanges1(LEVEL1_RANGES),
      levelRanges2(LEVEL2_RANGES),
      levelRanges3(LEVEL3_RANGES),
      forcePass(forcePass)
{
    image.put_image(frame);
}

FullCal::~FullCal() = default;

QStringList FullCal::getVersions()
{
    return {_VERSION, LevelAnalyzer::_VERSION};
}

// Maps a level to its interface record in the given calibration; any value other than LEVEL1 or
// LEVEL2 selects level 3.
CalInterfaces& FullCal::levelInterfaces(Cal& cal, levels level)
{
    switch (level) {
    case LEVEL1:
        return cal.level1Interfaces;
    case LEVEL2:
        return cal.level2Interfaces;
    default:
        return cal.level3Interfaces;
    }
}

// The same level mapping as levelInterfaces, applied to the result sets.
OxelResultSet& FullCal::levelResults(Cal& cal, levels level)
{
    switch (level) {
    case LEVEL1:
        return cal.level1Results;
    case LEVEL2:
        return cal.level2Results;
    default:
        return cal.level3Results;
    }
}

// Sums red plus green row by row and divides by 17. Example: first 0, last 835, an 836-column
// image and centreRow 200 read rows 192..208 for 836 columns. A strip whose top would lie above
// row 0 gives all zeros of the column count.
std::vector<double> FullCal::getCalScan(unsigned first, unsigned last, Img::Image& image, int centreRow)
{
    std::vector<double> scan;
    // The int casts make an unsigned value above INT_MAX count as negative, which also returns an
    // empty profile.
    if (int(first) > int(last) || int(first) < 0)
        return scan;
    // stop is one past the last column read; last is clipped to the image width.
    const int stop = std::min(int(last) + 1, int(image.get_NumCol()));
    if (stop <= int(first))
        return scan;
    const size_t count = size_t(stop - int(first));
    if (centreRow - STRIP_HALF_HEIGHT < 0) {
        scan.assign(count, 0.0);
        return scan;
    }
    // Rows outer so the planes are read in memory order; each column still adds its rows top down.
    std::vector<double> sums(count, 0.0);
    // The strip stops at the image's last row; rows past it add nothing to the sums.
    const int lastRow = std::min(centreRow + STRIP_HALF_HEIGHT, image.get_NumRows() - 1);
    for (int row = centreRow - STRIP_HALF_HEIGHT; row <= lastRow; ++row) {
        const std::vector<double> red = image.getImageRow(Img::RED, short(row), short(first), short(stop));
        const std::vector<double> green = image.getImageRow(Img::GREEN, short(row), short(first), short(stop));
        for (size_t i = 0; i < count; ++i)
            sums[i] += red[i] + green[i];
    }
    scan.reserve(count);
    for (double sum : sums)
        scan.push_back(sum / STRIP_ROWS);
    return scan;
}

// Each window starts at i, from 18 before the maximum p to 2 after it, and spans 16 samples. A
// window counts as a spike when the middle pair at i+7 and i+8 is not on a monotone edge, its mean
// reaches the 60 % level, and the outer six average under 95 % of it. Example: min 100 and max
// 1100 give a threshold of 700. Middle 900, 900 and outer samples of 600 give 600 / 900 = 0.67, so
// samples i+6..i+9 become 600.
bool FullCal::removeInappropriateIntensitySpikes(std::vector<double>& v)
{
    const int n = int(v.size());
    double smallest = v.at(0);
    double largest = v.at(0);
    int p = 0;
    for (int i = 1; i < n; ++i) {
        smallest = std::min(smallest, v[i]);
        if (v[i] > largest) {
            largest = v[i];
            p = i;
        }
    }
    const double threshold = smallest + 0.6 * (largest - smallest);
    const int s = std::max(p - 18, 0);
    int e = p + 2;
    // Capping e at n - 17 keeps i + 15 at or below n - 2, so the reads stay inside the profile.
    if (e >= n - 16)
        e = n - 17;

    std::vector<int> replaced;
    for (int i = s; i <= e; ++i) {
        const double left = v.at(i) + v.at(i + 1) + v.at(i + 2);
        const double middle = v.at(i + 7) + v.at(i + 8);
        const double right = v.at(i + 13) + v.at(i + 14) + v.at(i + 15);
        // A profile that rises or falls through the middle pair is an edge, not a spike.
        if ((left < middle && right > middle) || (left > middle && right < middle))
            continue;
        const double m = middle / 2;
        if (threshold > m)
            continue;
        const double outer = (left + right) / 6;
        // The negated test also skips a NaN ratio, such as the one produced when the middle mean
        // is 0.
        if (!(outer / m < 0.95))
            continue;
        // Windows overlap, so values written here feed the tests of later windows. The replaced
        // list holds each index once and exists only for the log.
        for (int k = i + 6; k <= i + 9; ++k) {
            if (std::find(replaced.begin(), replaced.end(), k) == replaced.end())
                replaced.push_back(k);
            v.at(k) = outer;
        }
    }
    LOG_CON(LOG_LEVEL, QStringLiteral("Inappropriate Spike Pixels:"));
    for (int k : replaced)
        LOG_CON(LOG_LEVEL, QString::number(k));
    // Callers repeat the call until it returns false.
    return !replaced.empty();
}

FullCal::e_cal_vals FullCal::analyze()
{
    // The border search reads profiles with bounds tests; an empty frame leaves them empty, and
    // the range error it then raises must not leave the worker thread.
    try {
        // c is both the left profile's base column and the distance to the second profile. With
        // 836 columns, c is 278, so the first try reads columns 278 and 556.
        const short c = short(image.get_NumCol() / 3.0);
        bool found = false;
        for (short offset : vertOffsets) {
            if (findLabelBorders(short(c + offset), c, false)) {
                found = true;
                break;
            }
        }
        if (!found)
            return LABEL_NOT_FOUND;
    } catch (...) {
        LOG_CON(LOG_LEVEL, QStringLiteral("Label border search failed on this image"));
        return ANALYSIS_ERROR;
    }

    // One marker colour per level, passed to that level's LevelAnalyzer.
    static constexpr unsigned long long colours[3] = {0xFF0000, 0x00FF00, 0x0000FF};
    const short rows[3] = {levelRow1, levelRow2, levelRow3};
    const parameterRanges* ranges[3] = {&levelRanges1, &levelRanges2, &levelRanges3};
    bool passed[3] = {false, false, false};
    // Each level gets a new analyzer on the current record's level records and the preset's
    // interfaces. An exception in any level ends all three, and forcePass turns that into PASSED.
    try {
        for (int i = 0; i < 3; ++i) {
            const levels level = levels(i);
            LOG_CON(LOG_LEVEL, QStringLiteral("   -- Level %1 --\n").arg(i + 1));
            auto analyzer = std::make_unique<LevelAnalyzer>(
                this, level, rows[i], levelInterfaces(*currentCal, level), levelResults(*currentCal, level),
                levelInterfaces(*presetCal, level), *ranges[i], colours[i], calPPM);
            passed[i] = analyzer->analyze();
        }
    } catch (...) {
        return forcePass ? PASSED : ANALYSIS_ERROR;
    }

    bool allPassed = true;
    for (int i = 0; i < 3; ++i) {
        if (passed[i]) {
            LOG_CON(LOG_LEVEL, QStringLiteral("-------------- Level %1 Passed -------------").arg(i + 1));
            continue;
        }
        allPassed = false;
        LOG_CON(LOG_LEVEL, QStringLiteral("-------------- Level %1 FAILED -------------").arg(i + 1));
        // A true result from setError ends the run with ANALYSIS_ERROR at once, so later failed
        // levels are neither logged nor marked.
        if (levelResults(*currentCal, levels(i)).setError(OxelResultSet::CAL_LABEL_LEVEL_FAILURE))
            return ANALYSIS_ERROR;
    }
    // With forcePass the run passes even after failed levels; those levels are still logged and
    // marked.
    if (forcePass)
        return PASSED;
    return allPassed ? PASSED : LEVEL_FAILED;
}
