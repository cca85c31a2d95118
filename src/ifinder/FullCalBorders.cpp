// The label border search and the corrections derived from the borders it found.
#include "ifinder/FullCal.h"

#include "Log.h"
#include "ifinder/Interface.h"

#include <algorithm>
#include <cmath>

namespace {

// Columns averaged by each vertical profile.
constexpr short VERTICAL_PROFILE_COLUMNS = 4;
// The label image size the camera corrections are fixed to.
constexpr int LABEL_IMAGE_COLUMNS = 836;
constexpr int LABEL_IMAGE_ROWS = 400;

// The largest value of the profile, or 0 when none is positive.
double positiveMaximum(const std::vector<double>& scan)
{
    // Starting at 0 means an empty or all-negative profile gives 0, which makes the critical value
    // 0 as well.
    double largest = 0.0;
    for (double value : scan)
        largest = std::max(largest, value);
    return largest;
}

}  // namespace

// Two vertical profiles, width columns apart, give top and bottom at each column. The horizontal
// profile through the left column's centre gives left and right. The top, bottom and centre
// members are reset on every call, even when the call returns false.
bool FullCal::findLabelBorders(short leftVert, short width, bool ignoreIntegrity)
{
    this->width = width;
    scan1 = Interface::centerScan(leftVert, VERTICAL_PROFILE_COLUMNS, image);
    scan2 = Interface::centerScan(short(leftVert + width), VERTICAL_PROFILE_COLUMNS, image);
    LOG_CON_FILE(LOG_LEVEL, QStringLiteral("leftVert|leftVert + width = %1|%2").arg(leftVert).arg(leftVert + width));

    // Each pass can change the profile, so passes repeat until one of them replaces nothing.
    while (removeInappropriateIntensitySpikes(scan1))
        LOG_CON(LOG_LEVEL, QStringLiteral("Filtered Scan1"));
    while (removeInappropriateIntensitySpikes(scan2))
        LOG_CON(LOG_LEVEL, QStringLiteral("Filtered Scan2"));

    vertCenter = -1;
    // 65 % of the brightest sample is the coarse edge level passed to alignTop and alignBottom.
    const double critical1 = 0.65 * positiveMaximum(scan1);
    const double critical2 = 0.65 * positiveMaximum(scan2);
    labelTop = labelBottom = labelTop2 = labelBottom2 = 0;
    alignTop(labelTop, critical1, scan1);
    alignTop(labelTop2, critical2, scan2);
    alignBottom(labelBottom, critical1, scan1);
    alignBottom(labelBottom2, critical2, scan2);

    // Only the left profile sets the centre row. Example: top 40 and bottom 360 give row 200.
    vertCenter = short(labelTop + (labelBottom - labelTop) / 2);
    LOG_CON_FILE(LOG_LEVEL, QStringLiteral("vertCenter|labelTop|labelBottom = %1|%2|%3")
                                .arg(vertCenter).arg(labelTop).arg(labelBottom));

    leftRightScan = getCalScan(0, LABEL_IMAGE_COLUMNS - 1, image, vertCenter);
    auto logLeftRight = [this] {
        LOG_CON_FILE(LOG_LEVEL, QStringLiteral("leftRightScan.at(0)/leftRightScan.size()  : %1/%2 ")
                                    .arg(leftRightScan.at(0), 0, 'g', 6)
                                    .arg(leftRightScan.size()));
    };
    logLeftRight();
    while (removeInappropriateIntensitySpikes(leftRightScan))
        LOG_CON(LOG_LEVEL, QStringLiteral("Filtered Left/Right"));
    logLeftRight();

    const double critical3 = 0.5 * positiveMaximum(leftRightScan);
    alignLeft(labelLeft, critical3, leftRightScan);
    // The right edge is searched with the level-2 border distance.
    alignRight(LEVEL2, labelRight, critical3, leftRightScan);

    const bool integrity = verticalAlignmentIntegrityPasses() && horizontalAlignmentIntegrityPasses();
    if (!integrity && !ignoreIntegrity) {
        LOG_CON(LOG_LEVEL, QStringLiteral("COULD NOT FIND CAL_LABEL EDGES"));
        return false;
    }
    LOG_CON(LOG_LEVEL, QStringLiteral("FOUND CAL_LABEL EDGES"));
    // Example: top 40 and bottom 360 give level rows 200, then 40 + 160 / 3 = 93 and 360 - 160 / 3
    // = 306, with fractions truncated.
    levelRow2 = short(std::floor((labelTop + labelBottom) / 2.0));
    levelRow1 = short(labelTop + (levelRow2 - labelTop) / 3.0);
    levelRow3 = short(labelBottom - (labelBottom - levelRow2) / 3.0);
    return true;
}

// This is the same retry as analyze. When check is false, integrity is ignored, so the first
// offset that does not throw succeeds.
bool FullCal::align(bool check)
{
    const short c = short(image.get_NumCol() / 3.0);
    for (short offset : vertOffsets)
        if (findLabelBorders(short(c + offset), c, !check))
            return true;
    return false;
}

// The tilt is measured between the midpoints of the two profiles. Example: midpoints at rows 200
// and 205 with width 278 give atan(5 / 278) = 1.03°, which times 5.68 is 5.85 and is truncated to
// 5 counts, within ±8.
int FullCal::recommendedEncoderCorrection()
{
    const int middleLeft = int((labelTop + labelBottom) * 0.5);
    const int middleRight = int((labelTop2 + labelBottom2) * 0.5);
    angle = std::atan((middleRight - middleLeft) / double(width)) * DEGREES_PER_RADIAN;
    // Without a column distance there is no tilt to measure, and a NaN must not reach an int.
    if (width <= 0 || !std::isfinite(angle))
        angle = 0.0;
    LOG_CON(LOG_LEVEL, QStringLiteral("Angle: %1").arg(angle, 0, 'g', 6));
    const double counts = angle * COUNTS_PER_DEGREE;
    LOG_CON(LOG_LEVEL, QStringLiteral("Encoder fix: %1").arg(counts, 0, 'g', 6));
    return int(std::clamp(std::trunc(counts), double(-MAX_ENCODER_ADJUSTMENT), double(MAX_ENCODER_ADJUSTMENT)));
}

int FullCal::recommendedCameraColCorrection()
{
    // Integer division truncates toward zero. Example: left 30 and right 800 give (830 - 836) / 2
    // = -3.
    const int correction = (labelLeft + labelRight - LABEL_IMAGE_COLUMNS) / 2;
    LOG_CON(LOG_LEVEL, QStringLiteral("Recommended label column correction: %1").arg(correction));
    return correction;
}

int FullCal::recommendedCameraRowCorrection()
{
    // Example: top 40 and bottom 356 give (396 - 400) / 2 = -2.
    const int correction = (labelTop + labelBottom - LABEL_IMAGE_ROWS) / 2;
    LOG_CON(LOG_LEVEL, QStringLiteral("Recommended label row correction: %1").arg(correction));
    return correction;
}
