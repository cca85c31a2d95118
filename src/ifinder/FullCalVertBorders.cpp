// The label's left and right border lines on a horizontal profile, and the size integrity tests.
#include "ifinder/FullCal.h"

#include "Log.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Samples after a band's first one that must all stay at or above the critical value.
constexpr int BAND_FOLLOWERS = 51;
// Step back from the band's first sample, outward, to the start of the outward profile.
constexpr int OUTWARD_STEP = 15;
// Percent of a full scale of 4096 that a line sample must stand above the outward floor.
constexpr double LINE_PERCENT = 5.0;
// Dividing by this and multiplying by 100 turns a sample standing 204.8 above the floor into
// exactly 5 percent, which is not enough to pass, since the test needs more than 5.
constexpr double FULL_SCALE = 4096.0;

const QString DASHES = QStringLiteral("----------------------------------------");

}  // namespace

// Both deltas reduce to 2 x V_TOL x INCH2MM x ppm + V_THRESHOLD before truncation to short. The
// inch argument cancels, so the left and right windows match apart from floating-point rounding.
void FullCal::calcVertBoarderWin(float inch, short& leftDelta, short& rightDelta, double ppm)
{
    leftDelta = short(ppm * (LEFT_VERT_BORDER_INCH + V_TOL) * INCH2MM -
                      ppm * (LEFT_VERT_BORDER_INCH - V_TOL) * INCH2MM + V_THRESHOLD);
    const double wide = double(inch);
    rightDelta = short((wide + V_TOL) * INCH2MM * ppm - (wide - V_TOL) * INCH2MM * ppm + V_THRESHOLD);
    LOG_CON(LOG_LEVEL, QStringLiteral("leftDelta|rightDelta = %1/%2").arg(leftDelta).arg(rightDelta));
}

// Searches forward from index 0, so only samples from index 1 on can start the band. The line is
// then sought back toward index 0, about LEFT_VERT_BORDER_INCH beyond the profile's start.
void FullCal::alignLeft(short& left, double criticalValue, std::vector<double>& scan)
{
    LOG_CON_FILE(LOG_LEVEL, QStringLiteral("left|criticalValue| : %1|%2 ").arg(left).arg(criticalValue, 0, 'g', 6));
    const float inch = float(LEFT_VERT_BORDER_INCH);
    short leftDelta = 0;
    short rightDelta = 0;
    calcVertBoarderWin(inch, leftDelta, rightDelta, calPPM);
    findVertBoarder(left, criticalValue, scan, 0, short(scan.size()), float(inch * INCH2MM), leftDelta);
}

void FullCal::alignRight(levels level, short& right, double criticalValue, std::vector<double>& scan)
{
    LOG_CON_FILE(LOG_LEVEL,
                 QStringLiteral("right|criticalValue| : %1|%2 ").arg(right).arg(criticalValue, 0, 'g', 6));
    // An unknown level keeps inch at 0 after the warning, so the search still runs, with an
    // expected distance of 0 pixels.
    float inch = 0.0f;
    switch (level) {
    case LEVEL1:
        inch = float(RIGHT_VERT_BORDER_INCH_L1);
        break;
    case LEVEL2:
        inch = float(RIGHT_VERT_BORDER_INCH_L2);
        break;
    case LEVEL3:
        inch = float(RIGHT_VERT_BORDER_INCH_L3);
        break;
    default:
        LOG_CON_FILE(LogLevel::WARN, QStringLiteral("invalid level for the cal label: level = %1").arg(int(level)));
        break;
    }
    short leftDelta = 0;
    short rightDelta = 0;
    calcVertBoarderWin(inch, leftDelta, rightDelta, calPPM);
    // Start is the scan's size and end is 0, so the band is sought backward from the last sample
    // down to index 1, and the line is sought toward the scan's end.
    findVertBoarder(right, criticalValue, scan, short(scan.size()), 0, float(inch * INCH2MM), rightDelta);
}

void FullCal::findVertBoarder(short& vertLinePos, double criticalValue, std::vector<double>& scan, short start,
                              short end, float vertLocMM, short delta)
{
    // Stays -1 whenever no band or no line is found.
    vertLinePos = -1;
    LOG_CON_FILE(LOG_LEVEL, QStringLiteral("vertLinePos|criticalValue| : %1|%2 ").arg(-1).arg(criticalValue, 0, 'g', 6));
    const double deltaPix = double(vertLocMM) * calPPM;
    LOG_CON_FILE(LOG_LEVEL, QStringLiteral("deltaPix|calPPM|vertLocMM = %1|%2|%3")
                                .arg(deltaPix, 0, 'g', 6)
                                .arg(calPPM, 0, 'g', 6)
                                .arg(double(vertLocMM), 0, 'g', 6));
    const int direction = start > end ? -1 : 1;
    LOG_CON_FILE(LOG_LEVEL, QStringLiteral("start|end|direction = %1|%2|%3")
                                .arg(direction < 0 ? -start : start).arg(end).arg(direction));

    // The end is exclusive in both directions: forward indices stay below it and backward ones
    // stay above it.
    auto inside = [&](int index) { return direction > 0 ? index < end : index > end; };
    auto summary = [&] {
        Log* log = Log::Instance();
        log->logBoth(LogLevel::INFO, QString());
        log->logBoth(LogLevel::INFO, DASHES);
        log->logBoth(LogLevel::INFO, QStringLiteral("vertLinePos = %1").arg(vertLinePos));
        log->logBoth(LogLevel::INFO, DASHES);
        log->logBoth(LogLevel::INFO, QString());
    };
    auto fail = [&] {
        LOG_CON_FILE(LOG_LEVEL, QStringLiteral("FAIL - We have no more data to look at!!)"));
        vertLinePos = -1;
        summary();
    };

    // The band: a sample above the critical value followed by 51 at or above it.
    int bandStart = -1;
    // Each candidate is tested on its own, and after a spike the search moves one sample on from
    // the candidate, not past the dip. Example: forward, sample 10 above the value with samples 11
    // to 61 at or above it gives bandStart 10.
    for (int c = start + direction; inside(c) && bandStart < 0; c += direction) {
        if (!(scan.at(size_t(c)) > criticalValue))
            continue;
        bool spike = false;
        for (int j = 1; j <= BAND_FOLLOWERS; ++j) {
            const int position = c + j * direction;
            // Followers running past the bounds end the whole search. Every later candidate's
            // followers are a subset of those just found at or above the value, so they would run
            // off the end too.
            if (!inside(position)) {
                fail();
                return;
            }
            // Only a drop strictly below counts, so a follower equal to the critical value keeps
            // the band.
            if (scan.at(size_t(position)) < criticalValue) {
                LOG_CON_FILE(LOG_LEVEL, QStringLiteral("FALSE ALARM - We found a spike(keep going)"));
                spike = true;
                break;
            }
        }
        if (!spike) {
            LOG_CON_FILE(LOG_LEVEL, QStringLiteral("SUCCESS - In THE band"));
            bandStart = c;
        }
    }
    if (bandStart < 0) {
        fail();
        return;
    }

    // The outward profile from 15 columns outside the band to the end of the scan, in percent of
    // full scale above its own floor.
    const int q = bandStart - OUTWARD_STEP * direction;
    // When the profile would begin off the scan, the result is negative and no summary is logged.
    // That happens forward when the band starts before index 15, giving q (a band at 10 gives -5),
    // and backward when q is at or beyond the scan's size, giving -q.
    if (direction > 0 ? q < 0 : q >= start) {
        vertLinePos = short(direction > 0 ? q : -q);
        return;
    }
    // outward[k] holds the sample k steps outward from q, in percent of full scale: sample q - k
    // when searching forward, q + k when searching backward.
    std::vector<double> outward;
    if (direction > 0) {
        for (int i = q; i >= 0; --i)
            outward.push_back(scan.at(size_t(i)) * (1.0 / FULL_SCALE) * 100.0);
    } else {
        for (int i = q; i <= start - 1; ++i)
            outward.push_back(scan.at(size_t(i)) * (1.0 / FULL_SCALE) * 100.0);
    }
    // q lies on the scan here, so the profile is never empty; after the subtraction its lowest
    // point is 0.
    const double floor = *std::min_element(outward.begin(), outward.end());
    for (double& value : outward)
        value -= floor;
    vertLinePos = -1;
    // The first k that stands more than 5 percent above the floor and lies strictly between
    // deltaPix - delta and deltaPix + delta wins, so the accepted line is the one nearest the
    // band. Example: deltaPix 120 and delta 20 admit k from 101 to 139; forward, q 185 with k 110
    // gives vertLinePos 75.
    for (int k = 0; k < int(outward.size()); ++k) {
        if (outward[k] > LINE_PERCENT && deltaPix - delta < k && k < deltaPix + delta) {
            vertLinePos = short(direction > 0 ? q - k : q + k);
            break;
        }
    }
    summary();
}

// Both label heights must lie within MIN_LABEL_HEIGHT..MAX_LABEL_HEIGHT inclusive and differ by at
// most MAX_HEIGHT_DIFFERENCE. The first failed test prints its condition and returns false.
bool FullCal::verticalAlignmentIntegrityPasses()
{
    const int height1 = labelBottom - labelTop;
    const int height2 = labelBottom2 - labelTop2;
    if (!(height1 >= MIN_LABEL_HEIGHT)) {
        qDebug("(labelBottom - labelTop) >= MIN_LABEL_HEIGHT");
        return false;
    }
    if (!(height1 <= MAX_LABEL_HEIGHT)) {
        qDebug("(labelBottom - labelTop) <= MAX_LABEL_HEIGHT");
        return false;
    }
    if (!(height2 >= MIN_LABEL_HEIGHT)) {
        qDebug("(labelBottom2 - labelTop2) >= MIN_LABEL_HEIGHT");
        return false;
    }
    if (!(height2 <= MAX_LABEL_HEIGHT)) {
        qDebug("(labelBottom2 - labelTop2) <= MAX_LABEL_HEIGHT");
        return false;
    }
    LOG_CON(LOG_LEVEL, QStringLiteral("Height variation %1").arg(std::abs(height1 - height2)));
    if (!(std::abs(height1 - height2) <= MAX_HEIGHT_DIFFERENCE)) {
        qDebug("abs((labelBottom - labelTop) - (labelBottom2 - labelTop2)) <= MAX_HEIGHT_DIFFERENCE");
        return false;
    }
    return true;
}

// Passes when labelRight - labelLeft lies within MIN_LABEL_WIDTH..MAX_LABEL_WIDTH inclusive.
bool FullCal::horizontalAlignmentIntegrityPasses()
{
    const int labelWidth = labelRight - labelLeft;
    if (labelWidth < MIN_LABEL_WIDTH) {
        qDebug("(labelRight - labelLeft) >= MIN_LABEL_WIDTH");
        return false;
    }
    if (labelWidth > MAX_LABEL_WIDTH) {
        qDebug("(labelRight - labelLeft) <= MAX_LABEL_WIDTH");
        return false;
    }
    return true;
}
