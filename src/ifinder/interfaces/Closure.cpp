// The closure finder: the green profile's rise, band votes, clusters and the brightness test.
#include "ifinder/interfaces/Closure.h"

#include "cbc/OxelResultSet.h"
#include "ifinder/ClusterSet.h"
#include "ifinder/FullAnalysis.h"
#include "ifinder/ImageEnvironment.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

namespace {

// Bands are 2 rows thick and cover 60 rows either side of the closure row, so up to 60 bands, e.g.
// rows 444 to 562 for closure row 504.
constexpr int CHUNK_ROWS = 2;
constexpr int HALF_HEIGHT = 60;
constexpr double SCAN_LEVEL = 0.3;
// Columns between the centre column of the buffy coat and that of the tube's first centre row.
constexpr double SKEW_RUN = 890.0;
// A centre-line slope above 0.02 rows per column, more than 17.8 rows across the 890 columns, sets
// the skew error, but the search goes on.
constexpr double MOST_SKEW = 0.02;
constexpr double BAND_FILTER_HALF_WIDTH = 2.0;
constexpr int CONSOLIDATED_CLUSTERS = 3;
// Of two clusters the second is taken when the first has fewer than 30 % of its members; with
// three or more, a pair whose means differ by strictly between 50 and 100 columns picks the
// earlier one.
constexpr double SECOND_CLUSTER_SHARE = 0.3;
constexpr double TIP_GAP_MIN = 50.0;
constexpr double TIP_GAP_MAX = 100.0;
constexpr int LEAKY_SPAN = 70;
// Within 3.302 mm after the closure, five columns darker than 1.05 times the closure patch's mean
// green mark a wrong closure when the profile's maximum exceeds 1400.
constexpr double BRIGHT_SPAN_MM = 3.302;
constexpr double BASE_FACTOR = 1.05;
constexpr int MOST_DARK_COLUMNS = 5;
constexpr int BRIGHT_IMAGE_MAX = 1400;

}  // namespace

Closure::Closure(Img::Image& image, BoxOInterfaces& interfaces) : Interface(image, interfaces, false)
{
    const short columns = image.get_NumCol();
    // The window is the last 276 columns, e.g. 1724 to 1999 for a 2000-column image; findInterface
    // narrows it, and the narrowed window stays on the object.
    windowStart = short(columns - 276);
    windowEnd = short(columns - 1);
    chunkRows = 1;
    slope = 15.0;
    minIntensity = 170;
    maxIntensity = 4095;
    centerRowOffset = HALF_HEIGHT;
    direction = false;
}

void Closure::setClosurePct(double pct)
{
    // Atomic, so a search reading it while another thread sets it sees either the old or the new
    // value.
    closurePct.store(pct);
}

double Closure::getClosurePct()
{
    return closurePct.load();
}

int Closure::bandPosition(std::vector<double> scan, short firstRow, double pct) const
{
    // The first maximum; one on the first column counts as on the last.
    size_t m = 0;
    // > is strict, so m is the first of equal maxima; m of 0 also covers an all-equal scan, whose
    // rise is then measured to the last column.
    for (size_t i = 1; i < scan.size(); ++i)
        if (scan[i] > scan[m])
            m = i;
    if (m == 0)
        m = scan.size() - 1;
    // The maximum is located on the raw scan but the rise is measured between the smoothed values
    // at column 0 and at that column.
    filter.apply(scan);
    const double rise = scan.at(m) - scan.at(0);
    if (rise < 0.0) {
        qDebug() << " Not even trying " << firstRow << " to " << firstRow + chunkRows;
        return -1;
    }
    // E.g. smoothed scan[0] 100, scan[m] 600 and pct 0.17 give level 185; the result is the first
    // column above 185 whose predecessor is at most 185.
    const double level = scan[0] + pct * rise;
    for (size_t i = 1; i < scan.size(); ++i)
        if (scan[i] > level && scan[i - 1] <= level)
            return int(i);
    return -1;
}

Closure::Rise Closure::findRise(const std::vector<double>& profile)
{
    // Running extremes held as whole numbers: a later entry a fraction above the truncated
    // maximum still moves it.
    Rise r;
    for (size_t i = 0; i < profile.size(); ++i) {
        if (profile[i] > r.max) {
            r.max = int(profile[i]);
            r.maxLoc = int(i);
        }
    }
    int min = r.max;
    // The minimum is searched only before the maximum, starting from the maximum, so minLoc stays
    // -1 when the maximum is at column 0 or nothing before it is lower.
    for (int i = 0; i < r.maxLoc; ++i) {
        if (profile[size_t(i)] < min) {
            min = int(profile[size_t(i)]);
            r.minLoc = i;
        }
    }
    // The 30 % level of this search's profile: a value of the search, not of the class, so that
    // analyses running at once do not share it.
    const double scanAvg = min + SCAN_LEVEL * (r.max - min);
    // An early dark column before the minimum, reached before the profile climbs past the level.
    if (r.minLoc > 0 && profile[0] <= scanAvg) {
        // E.g. [300, 250, 600, 200, …, 1200]: minimum 200 at 3, level 500; column 1 at 250 is
        // below 300 before anything passes 500, so the rise starts at 1. Had column 1 been 600,
        // the walk would stop and keep 3.
        for (int i = 1; i < r.minLoc; ++i) {
            if (profile[size_t(i)] > scanAvg)
                break;
            if (profile[size_t(i)] < int(profile[0])) {
                r.minLoc = i;
                break;
            }
        }
    }
    return r;
}

int Closure::chooseCluster(const ClusterSet& clusters)
{
    const auto& list = clusters.clusters;
    if (list.size() == 1) {
        qDebug() << "Picking cluster 1 (1 cluster)";
        return 0;
    }
    if (list.size() == 2) {
        // E.g. sizes 5 and 20: 5 < 0.3 × 20 = 6, so the second cluster.
        if (double(list[0]->size()) < SECOND_CLUSTER_SHARE * double(list[1]->size())) {
            qDebug() << "Picking cluster 2";
            return 1;
        }
        qDebug() << "Picking cluster 1 (in 2 clusters)";
        return 0;
    }
    // Pairs are tried in list order and the first match wins; the result may be 3 or more, which
    // findInterface handles without a consolidated profile.
    for (qsizetype i = 0; i < list.size(); ++i) {
        const double first = ClusterSet::getAvg(list[i]);
        for (qsizetype j = i + 1; j < list.size(); ++j) {
            const double second = ClusterSet::getAvg(list[j]);
            if (first + TIP_GAP_MIN < second && second < first + TIP_GAP_MAX) {
                qDebug() << "Tip: " << i << " || Vent: " << j;
                return int(i);
            }
        }
    }
    return 0;
}

int Closure::consolidatedPosition(std::vector<double>& profile)
{
    double level = 0.0;
    const double k = ClusterSet::getPercentageIntersection(profile, FINAL_AVG_SCAN_PCT, level);
    std::vector<double> d = derivative(profile);
    // E.g. k = 37.4 gives limit 47, capped at d.size() - 2 for a short derivative.
    int limit = int(k + 10.0);
    if (limit >= int(d.size()) - 1)
        limit = int(d.size()) - 2;
    // best starts at d[0] and > is strict, so a derivative whose largest value is its first gives
    // -1.
    double best = d.at(0);
    int position = -1;
    for (int i = 0; i < limit; ++i) {
        if (d.at(size_t(i)) > best) {
            best = d[size_t(i)];
            position = i;
        }
    }
    return position;
}

bool Closure::findInterface(FullAnalysis* super)
{
    // One value for every band of this search, whatever another thread sets meanwhile.
    const double pct = getClosurePct();
    // Set here because the constructor's 1 is not the band thickness the loop needs.
    chunkRows = CHUNK_ROWS;
    chunkPositions.clear();
    const double buffyRow = interfaces.buffyCenterRow.get();
    const short r = short(int(buffyRow));
    std::vector<double> profile = getColor(Img::GREEN, windowStart, windowEnd, image, r);
    if (profile.empty())
        return false;

    const Rise rise = findRise(profile);
    const int max = rise.max;
    const int maxLoc = rise.maxLoc;
    const int minLoc = rise.minLoc;
    qDebug() << "START      : " << windowStart;
    qDebug() << "CLOSURE MAX: " << windowStart + maxLoc;
    const double minValue = profile.at(size_t(minLoc));
    qDebug() << "CLOSURE MIN: " << windowStart + minLoc;
    qDebug() << "minloc... " << minLoc;
    qDebug() << "max: " << max;
    qDebug() << "min: " << int(minValue);

    // dydx is the slope of the centre line between the tube's first centre row and the buffy
    // coat's, over the run between their centre columns.
    const double dydx = (buffyRow - interfaces.centerRow.get()) / SKEW_RUN;
    qDebug() << "dy/dx: " << dydx;
    // The centre line extended to the maximum's column: buffy row 500, dydx 0.005, buffy column
    // 1000 and maximum at 1900 give 500 + 900 × 0.005 = 504.5, so row 504.
    const short closureRow = short(int((windowStart + maxLoc) * dydx + (buffyRow - super->buffyCenterColumn * dydx)));
    qDebug() << "Skew : " << dydx;
    if (std::fabs(dydx) > MOST_SKEW) {
        qDebug() << "Setting the Error";
        super->resultSet.setError(OxelResultSet::SKEW_ERROR);
    }
    qDebug() << "Closure center row: " << closureRow;

    // The band smoothing reaches two columns either side with the weights of the radius-6 kernel.
    filter.setRadius(BAND_FILTER_HALF_WIDTH);
    // windowEnd must be computed from the old windowStart before it moves; the window becomes the
    // rise, from its start to the maximum.
    const short start = short(windowStart + minLoc);
    windowEnd = short(windowStart + maxLoc);
    windowStart = start;
    // Trimming keeps the profile's index 0 at the new windowStart, the origin of the band
    // positions and of p below.
    profile.erase(profile.begin(), profile.begin() + minLoc);

    std::vector<std::vector<double>> bandScans;
    const int rows = image.get_NumRows();
    // Stopping while f + 2 < rows keeps each band inside the image.
    for (int f = std::max(0, closureRow - centerRowOffset); f < closureRow + centerRowOffset && f + chunkRows < rows;
         f += chunkRows) {
        std::vector<double> scan = getClosureRowScan(windowStart, windowEnd, image, short(f), short(chunkRows));
        if (scan.empty()) {
            qDebug() << "CLOSURE DATA IS EMPTY";
            throw std::out_of_range("Closure: empty band scan");
        }
        // chunkPositions and bandScans stay index-aligned, since the cluster keys below index
        // bandScans.
        chunkPositions.push_back(bandPosition(scan, short(f), pct));
        bandScans.push_back(std::move(scan));
    }
    // The per-band positions go to the record before clustering, -1 entries included.
    interfaces.closure.setList(formatChunkOutput());

    const ClusterSet clusters(chunkPositions);
    std::vector<std::vector<double>> consolidated;
    for (qsizetype c = 0; c < std::min<qsizetype>(CONSOLIDATED_CLUSTERS, clusters.clusters.size()); ++c) {
        QList<std::vector<double>*> members;
        for (const int band : clusters.clusters[c]->keys())
            members.append(&bandScans.at(size_t(band)));
        // The pointers into bandScans are used only here, before bandScans is cleared.
        consolidated.push_back(consolodateClusteredScans(members));
    }
    bandScans.clear();
    // Tested after the loop, which runs no times when there are no clusters.
    if (clusters.clusters.isEmpty())
        return false;

    const int chosen = chooseCluster(clusters);
    int bandColumn = -1;
    // Only the first three clusters have consolidated profiles; a later choice takes
    // getUnderBiased of its band positions.
    if (chosen < CONSOLIDATED_CLUSTERS) {
        bandColumn = consolidatedPosition(consolidated.at(size_t(chosen)));
    } else {
        const QList<double> values = clusters.clusters[chosen]->values();
        bandColumn = int(ClusterSet::getUnderBiased(std::vector<double>(values.begin(), values.end())));
    }
    if (bandColumn == -1) {
        super->resultSet.setError(OxelResultSet::NO_CLOSURE);
        // found is returned as it stands: false unless an earlier call on this object set it.
        return found;
    }

    // Band positions are relative to the narrowed windowStart, so the sum is an image column.
    const double closureColumn = windowStart + bandColumn;
    position = closureColumn;
    interfaces.closure.set(closureColumn);
    found = true;

    const double ppm = super->environment.ppm;
    // The patch starts ppm columns before the closure, is half of ppm wide, and spans 2 × offset +
    // 1 rows centred on the closure row.
    super->patches.push_back(std::make_unique<Patch>(closureRow - DEFAULT_CENTER_ROW_OFFSET, int(closureColumn - ppm),
                                                     2 * DEFAULT_CENTER_ROW_OFFSET + 1, int(0.5 * ppm), image,
                                                     Patch::CLOSURE));
    const double g = super->patches.back()->getMeanG();
    const int p = int(closureColumn - windowStart);
    qDebug() << "Closure avg: " << g;
    qDebug() << "Closure rel: " << 1.2 * g;
    qDebug() << "Closure max: " << *std::max_element(profile.begin(), profile.end());
    qDebug() << "Final base : " << BASE_FACTOR * g;
    // The debug search for the brightest column stops at the profile's end and is skipped when p
    // is already past it.
    const int leakyEnd = std::min(p + LEAKY_SPAN, int(profile.size()));
    if (p < leakyEnd) {
        const auto leaky = std::max_element(profile.begin() + p, profile.begin() + leakyEnd);
        qDebug() << "Leaky max location: " << leaky - profile.begin();
        qDebug() << "Max(1st Condition): " << *leaky;
    }
    qDebug() << "Interface Location: " << closureColumn - windowStart;
    qDebug() << "scan.size()       : " << profile.size();

    // Five columns darker than the closure patch within 3.302 mm of the closure: a bright image
    // had its closure placed on something else.
    const int brightEnd = int((closureColumn - windowStart) + BRIGHT_SPAN_MM * ppm);
    int failures = 0;
    for (int i = p; i < brightEnd && i < int(profile.size()); ++i) {
        if (profile[size_t(i)] < BASE_FACTOR * g && ++failures == MOST_DARK_COLUMNS) {
            // The closure stays stored either way and found is true here; the error is set only
            // when the profile's maximum exceeds 1400.
            if (max > BRIGHT_IMAGE_MAX)
                super->resultSet.setError(OxelResultSet::NO_CLOSURE);
            return found;
        }
    }
    qDebug() << "Failures : " << failures;
    return true;
}
