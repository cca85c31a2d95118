// Calibration rod recognition: the mark pattern along a row, the rod's edges, the skew point.
#include "ifinder/BoxOInterfaces.h"
#include "ifinder/CalrodAnalyzer.h"
#include "ifinder/FullAnalysis.h"
#include "ifinder/Interface.h"

#include <QDebug>

#include <algorithm>

// Trace lines that name their operation and source line.
#define CALROD_TRACE() \
    (qDebug().noquote().nospace() << QStringLiteral("%1:%2:").arg(QLatin1String(__func__)).arg(__LINE__))

namespace {

// findPattern tries rows 40, 80, 120, … while they lie inside the image, and stops at the first
// row that passes every check.
constexpr int FIRST_ROW = 40;
constexpr int ROW_STEP = 40;
// The pattern level as a share of the row profile's range above its minimum.
constexpr double PATTERN_LEVEL = 0.3;
// Placement bounds for a passing row. The first crossing must be at or left of column 150, and the
// last at or right of column 2300, so the pattern spans nearly the whole row.
constexpr int MAX_FIRST_CROSSING = 150;
constexpr int MIN_LAST_CROSSING = 2300;
// No two neighbouring crossings may be more than 100 columns apart.
constexpr int MAX_CROSSING_GAP = 100;
// A passing row has from 50 to 60 crossings, both limits included.
constexpr int MIN_CROSSINGS = 50;
constexpr int MAX_CROSSINGS = 60;
// Columns from which the two skew points look for the end of a bright mark.
constexpr double FIRST_POINT_COLUMN = 740;
constexpr double SECOND_POINT_COLUMN = 1852;
// From the end of a bright mark a quarter interval on lies well inside the next dark mark.
constexpr double EDGE_OFFSET = CalrodAnalyzer::INTERSECTION_INTERVAL / 4;
constexpr short COLUMN_PROFILE_WIDTH = 4;
// The edge level of the column profile: half the pattern level.
constexpr double EDGE_LEVEL = 0.5 * PATTERN_LEVEL;
// findTopBottom rejects edge pairs less than 47.5 rows apart.
constexpr double MIN_ROD_HEIGHT = 47.5;

}  // namespace

const QString CalrodAnalyzer::_VERSION = QStringLiteral("cr.00.08.20131125");
// A single static record shared by every analyzer. recordError writes its type and text, and
// markValid writes its valid flag, both under errorMutex.
CalrodAnalyzer::CalRodError CalrodAnalyzer::error;

// Message prefixes keyed by error type. recordError appends a detail string to them.
CalrodAnalyzer::CalrodAnalyzer(FullAnalysis* analysis) : Analyzer(analysis)
{
    errorTexts[NO_ERRORS] = QStringLiteral("NO ERRORS");
    errorTexts[LOCAL_PPM_OUT_OF_RANGE] =
        QStringLiteral("CAL ROD ANALYSIS FAILED - Local PPM width out of range, num/width: ");
    errorTexts[INTERFACE_COUNT_OUT_OF_RANGE] =
        QStringLiteral("CAL ROD ANALYSIS FAILED - The number of interfaces is out of range: ");
    errorTexts[PATTERN_GAP_OUT_OF_RANGE] =
        QStringLiteral("CAL ROD ANALYSIS FAILED - CAL ROD pattern bad, width out of range:");
    errorTexts[PATTERN_COUNT_OUT_OF_RANGE] =
        QStringLiteral("CAL ROD ANALYSIS FAILED - CAL ROD pattern bad, number of intersections out of range:");
}

// The text is built before the lock is taken. Type and text are then set together, so a reader
// holding the lock never sees a mismatched pair. The valid flag is left alone.
void CalrodAnalyzer::recordError(CalRodErrorType type, const QString& detail)
{
    const QString text = errorTexts.value(type) + detail;
    const std::lock_guard<std::mutex> lock(errorMutex);
    error.type = type;
    error.text = text;
}

void CalrodAnalyzer::markValid()
{
    const std::lock_guard<std::mutex> lock(errorMutex);
    error.valid = true;
}

// column is both input and output: on entry it is where the search for the end of a bright mark
// starts, and on exit it is that end plus EDGE_OFFSET. row is set to the passing row. On a false
// return both are left as they came in.
bool CalrodAnalyzer::findPattern(double& column, double& row)
{
    Img::Image& image = super->image;
    const short lastColumn = short(image.get_NumCol() - 1);
    for (int r = FIRST_ROW; r < image.get_NumRows(); r += ROW_STEP) {
        std::vector<double> profile = Interface::getRPG(0, lastColumn, image, short(r), 0);
        double minimum = 0, maximum = 0;
        Interface::getRange(profile, minimum, maximum);
        bool passed = true;
        // A failed check does not stop the later checks. Every check runs and logs before the row
        // is rejected.
        if (maximum < MIN_INTENSITY) {
            qDebug().nospace() << "MAX INTENSITY CHECK FAILED - min valid intensity = " << MIN_INTENSITY;
            passed = false;
        }
        // With a row minimum of 100 and a maximum of 1100, the level is 100 + 0.3 × 1000 = 400.
        const double level = minimum + PATTERN_LEVEL * (maximum - minimum);

        std::vector<int> crossings;
        for (size_t i = 1; i < profile.size(); ++i) {
            const double before = profile[i - 1];
            const double after = profile[i];
            // A crossing is stored at the left sample, i − 1. Rises count when before ≤ level <
            // after, and falls when before > level ≥ after. For example, samples 300 then 500
            // against a level of 400 record i − 1.
            if ((before <= level && level < after) || (before > level && level >= after))
                crossings.push_back(int(i) - 1);
        }
        // A flat row (an empty rotor, a dark band) shows no pattern: try the next row.
        if (crossings.empty()) {
            qDebug().nospace() << "FAIL no intersections on row " << r;
            continue;
        }
        if (crossings.front() > MAX_FIRST_CROSSING) {
            qDebug().nospace() << "FAIL first intersection too far right " << crossings.front();
            passed = false;
        }
        if (crossings.back() < MIN_LAST_CROSSING) {
            qDebug().nospace() << "FAIL last intersection too far left " << crossings.back();
            passed = false;
        }
        qDebug().nospace() << "~~~~~ num intersections/row = " << crossings.size() << "/" << r;
        for (size_t k = 1; k < crossings.size(); ++k) {
            const int gap = crossings[k] - crossings[k - 1];
            // Each over-long gap writes PATTERN_GAP_OUT_OF_RANGE to the shared error. Nothing here
            // clears it if a later row passes.
            if (gap > MAX_CROSSING_GAP) {
                qDebug().nospace() << "Unacceptable size! " << gap;
                recordError(PATTERN_GAP_OUT_OF_RANGE, QString());
                passed = false;
            }
        }
        const int count = int(crossings.size());
        if (count < MIN_CROSSINGS || count > MAX_CROSSINGS) {
            qDebug().nospace() << "~~~~~~ Num intersections fail intersections.size() = " << count;
            recordError(PATTERN_COUNT_OUT_OF_RANGE, QStringLiteral(" %1").arg(count));
            passed = false;
        }
        if (!passed)
            continue;

        // Step into the dark mark that follows the first bright mark ending from `column` on.
        for (int j = std::max(int(column), 0); j + 1 < int(profile.size()); ++j) {
            // This is a falling step from bright to dark. If no such step lies at or after column,
            // column is unchanged but the row still succeeds.
            if (profile[j] > level && level >= profile[j + 1]) {
                column = j + EDGE_OFFSET;
                break;
            }
        }
        row = r;
        return true;
    }
    return false;
}

// Compares samples i − 1 and i, while crossedThreshTop compares i and i + 1. Unlike findPattern, a
// sample equal to the level counts as below on a fall and as above on a rise. Indexing goes
// through at(), so an index outside the profile throws.
bool CalrodAnalyzer::crossedThreshBottom(std::vector<double>& profile, int i, double level)
{
    const double before = profile.at(size_t(i - 1));
    const double after = profile.at(size_t(i));
    return (before >= level && level > after) || (before < level && level <= after);
}

bool CalrodAnalyzer::crossedThreshTop(std::vector<double>& profile, int i, double level)
{
    const double before = profile.at(size_t(i));
    const double after = profile.at(size_t(i + 1));
    return (before >= level && level > after) || (before < level && level <= after);
}

// Walks a column profile upward from row to find the top edge and downward to find the bottom
// edge. Both use the edge level, which is 15% of the range above the minimum.
bool CalrodAnalyzer::findTopBottom(int row, double column, double& top, double& bottom)
{
    std::vector<double> profile = Interface::centerScan(short(column), COLUMN_PROFILE_WIDTH, super->image);
    if (profile.empty())
        return false;
    double minimum = 0, maximum = 0;
    Interface::getRange(profile, minimum, maximum);
    const double level = minimum + EDGE_LEVEL * (maximum - minimum);
    const int last = int(profile.size()) - 1;
    // The row is clamped to the last sample so that a start below the profile still scans.
    const int start = std::min(row, last);

    // The walk stops at i = 1 so that i − 1 stays inside the profile. With no crossing found, top
    // keeps the caller's value.
    for (int i = start; i >= 1; --i) {
        if (crossedThreshBottom(profile, i, level)) {
            top = i;
            break;
        }
    }
    // If no crossing is found below the row, the bottom defaults to the profile's last sample.
    bottom = last;
    for (int i = std::max(start, 0); i < last; ++i) {
        if (crossedThreshBottom(profile, i, level)) {
            bottom = i;
            break;
        }
    }
    // For example, top 120 and bottom 160 give 40, which is under 47.5 and fails.
    if (bottom - top < MIN_ROD_HEIGHT) {
        qDebug().nospace() << "FAIL - Top and Bottom too close!  (bottom - top)/limit = " << bottom - top << "/"
                           << MIN_ROD_HEIGHT;
        return false;
    }
    return true;
}

// Locates the first skew point starting from column 740. On success it stores the centre row, the
// tube edges and x1. Any failure returns before the interfaces are touched.
bool CalrodAnalyzer::isACalRod()
{
    double column = FIRST_POINT_COLUMN;
    double row = -1;
    double top = -1;
    double bottom = -1;
    if (!findPattern(column, row))
        return false;
    qDebug().nospace() << "~~~~~~~~  FOUND A CAL ROD PATTERN";
    if (!findTopBottom(int(row), column, top, bottom))
        return false;

    BoxOInterfaces& interfaces = super->interfaces;
    // The centre row is the midpoint of the edges: top 100 and bottom 200 give 150.
    interfaces.centerRow.set((top + bottom) / 2);
    interfaces.tubeTop.set(top);
    interfaces.tubeBottom.set(bottom);
    // x1 is the column as adjusted by findPattern, truncated to a short.
    super->x1 = short(column);
    qDebug().nospace() << "~~~~~~~~ CalrodAnalyzer::isACalRod - top/bottom = " << top << "/" << bottom;
    return true;
}

// Locates the second skew point starting from column 1852, and pairs it with the centre row and
// edges that isACalRod stored. The result of findPattern is ignored: with no passing row, the
// column stays 1852 and the row stays 0.
bool CalrodAnalyzer::findSkew()
{
    CALROD_TRACE() << "~~~~~~ CalrodAnalyzer::findSkew()";
    double column = SECOND_POINT_COLUMN;
    double row = 0;
    double top = -1;
    double bottom = -1;
    findPattern(column, row);
    if (!findTopBottom(int(row), column, top, bottom))
        return false;

    const BoxOInterfaces& interfaces = super->interfaces;
    const double height = bottom - top;
    if (height < MIN_ALIGNMENT_ROD_CENTER_SPREAD) {
        // The rod runs out of the image at its far end: pair an edge with the same edge.
        CALROD_TRACE() << "cal rod width out of range, width/min = " << height << "/"
                       << MIN_ALIGNMENT_ROD_CENTER_SPREAD;
        CALROD_TRACE() << "top/bot = " << top << "/" << bottom;
        CALROD_TRACE() << "center row = " << interfaces.centerRow.get();
        CALROD_TRACE() << "MAX_ALIGNMENT_ROD_CENTER_SPREAD = " << MAX_ALIGNMENT_ROD_CENTER_SPREAD;
        // The bottom edge lies within the spread of row 0. The first point's bottom edge is paired
        // with this bottom edge.
        if (bottom <= MIN_ALIGNMENT_ROD_CENTER_SPREAD) {
            CALROD_TRACE() << "Top edge off of screen";
            super->y1 = short(interfaces.tubeBottom.get());
            super->y2 = short(bottom);
        } else if (top + MIN_ALIGNMENT_ROD_CENTER_SPREAD >= super->image.get_NumRows()) {
            CALROD_TRACE() << "Bottom edge off of screen";
            super->y1 = short(interfaces.tubeTop.get());
            super->y2 = short(top);
        } else {
            CALROD_TRACE() << "I am SOOOOOOOO confused";
            super->y1 = short(interfaces.centerRow.get());
            super->y2 = short(row);
        }
    } else {
        CALROD_TRACE() << "The cal rod is in the image";
        // This pairs the two rod centres. For example, top 110 and bottom 210 give y2 = 160, and
        // y2 − y1 over x2 − x1 gives the slope.
        super->y1 = short(interfaces.centerRow.get());
        super->y2 = short(top + (bottom - top) / 2);
    }
    // Every branch that reaches this point sets x2 and both edges.
    super->x2 = short(column);
    super->topEdge = top;
    super->bottomEdge = bottom;
    CALROD_TRACE() << "super->x1/super->x2 = " << super->x1 << "/" << super->x2;
    CALROD_TRACE() << "super->y1/super->y2 = " << super->y1 << "/" << super->y2;
    CALROD_TRACE() << "topEdge/bottomEdge = " << super->topEdge << "/" << super->bottomEdge;
    return true;
}

bool CalrodAnalyzer::validCenterWidth(double top, double bottom)
{
    const double height = bottom - top;
    // Both bounds are inclusive.
    return height >= MIN_ALIGNMENT_ROD_CENTER_SPREAD && height <= MAX_ALIGNMENT_ROD_CENTER_SPREAD;
}
