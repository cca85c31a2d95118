// The centre line finder: the tube's edges on a profile across the tube.
#include "ifinder/interfaces/CenterLine.h"

#include "ifinder/FullAnalysis.h"

#include <QDebug>

namespace {

// Attempts are made at column 740, then 740 + 60 = 800, then 1550.
constexpr short FIRST_COLUMN = 740;
constexpr short RETRY_STEP = 60;
constexpr short LAST_RETRY_COLUMN = 1550;
constexpr short PROFILE_COLUMNS = 4;
// A profile whose maximum exceeds its minimum by less than 600 gives no edges; otherwise an edge
// is the outermost row reaching 40 % of the range, e.g. min 1000 and max 3000 give level 1800.
constexpr double LEAST_RANGE = 600.0;
constexpr double EDGE_FRACTION = 0.4;
// A tube is more than one centre band and at most two high.
constexpr int LEAST_HEIGHT_EXCLUSIVE = 2 * Interface::DEFAULT_CENTER_ROW_OFFSET + 1;
// With alignment checking on, a height h passes only when 2 × offset + 1 < h ≤ 4 × offset.
constexpr int MOST_HEIGHT = 4 * Interface::DEFAULT_CENTER_ROW_OFFSET;

QString number(double value)
{
    return QString::number(value, 'g', 6);
}

}  // namespace

CenterLine::CenterLine(Img::Image& image, BoxOInterfaces& interfaces) : Interface(image, interfaces, false)
{
    windowStart = FIRST_COLUMN;
    windowEnd = -1;
    chunkRows = -1;
    slope = 100.0;
    minIntensity = 1000;
    maxIntensity = 8192;
    direction = false;
}

void CenterLine::setTopBottom(double& top, double& bottom, std::vector<double>& profile)
{
    double min = 0.0, max = 0.0;
    int minIndex = -1, maxIndex = -1;
    getRange(profile, min, max, minIndex, maxIndex);
    // Returning without writing lets the caller's -1 stand for an edge not found.
    if (max - min < LEAST_RANGE)
        return;
    const double level = min + EDGE_FRACTION * (max - min);
    // Top is the first row from the start, before the maximum, at or above the level, and bottom
    // the first from the end after it; the maximum's own row is never an edge. For [0, 500, 2000,
    // 3000, 2500, 100] the level is 1200, top 2 and bottom 4.
    for (int i = 0; i < maxIndex; ++i) {
        if (profile.at(size_t(i)) >= level) {
            top = i;
            break;
        }
    }
    for (int i = int(profile.size()) - 1; i > maxIndex; --i) {
        if (profile.at(size_t(i)) >= level) {
            bottom = i;
            break;
        }
    }
}

bool CenterLine::attempt(FullAnalysis* super)
{
    qDebug() << "Finding centerline at: " << windowStart;
    std::vector<double> profile = centerScan(windowStart, PROFILE_COLUMNS, image);
    // x1 records the column tried even when the attempt fails, so after a failed search it holds
    // the last column tried.
    super->x1 = windowStart;
    double top = -1.0;
    double bottom = -1.0;
    setTopBottom(top, bottom, profile);
    qDebug() << "TOP: " << top << " ||| Bottom: " << bottom;
    // -1 on either side means setTopBottom found no edge there.
    if (top == -1.0 || bottom == -1.0)
        return false;
    const double height = bottom - top;
    if (super->alignmentCheck && !(height > LEAST_HEIGHT_EXCLUSIVE && height <= MOST_HEIGHT))
        return false;
    const double centre = top + 0.5 * height;
    // y1 takes the centre truncated; the records keep the fraction.
    super->y1 = short(int(centre));
    interfaces.centerRow.set(centre);
    interfaces.tubeBottom.set(bottom);
    interfaces.tubeTop.set(top);
    // The buffy coat's centre row starts out as the tube's centre row; Closure reads it as the row
    // of its green profile.
    interfaces.buffyCenterRow.set(centre);
    interfaces.tubeTop.setList(number(top));
    interfaces.tubeBottom.setList(number(bottom));
    interfaces.centerRow.setList(number(centre));
    interfaces.buffyCenterRow.setList(number(centre));
    found = true;
    return true;
}

bool CenterLine::findInterface(FullAnalysis* super)
{
    if (attempt(super))
        return true;
    // windowStart is left at the last column tried, so a second call on the same object starts
    // from there and not from 740.
    windowStart = short(windowStart + RETRY_STEP);
    if (attempt(super))
        return true;
    windowStart = LAST_RETRY_COLUMN;
    return attempt(super);
}
