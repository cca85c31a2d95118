// The meniscus finder: fill-line columns, the threshold walk and the on-screen test.
#include "ifinder/interfaces/Meniscus.h"

#include "cbc/Cbc.h"
#include "ifinder/FullAnalysis.h"
#include "ifinder/ZubMath.h"
#include "ifinder/interfaces/FillLineEdges.h"

#include <QDebug>

#include <algorithm>
#include <stdexcept>

// Defaults that the constructor copies into each finder. Each A/B pair gives the threshold
// fraction and the meniscus width at positions A and B, and between() blends them. DEF_A_POS and
// DEF_B_POS are millimetres before referenceColumn.
double Meniscus::DEF_THRESHOLD_PERCENT_A = 0.4;
double Meniscus::DEF_MENISCUS_WDTH_A = 0.3;
double Meniscus::DEF_THRESHOLD_PERCENT_B = 0.6;
double Meniscus::DEF_MENISCUS_WDTH_B = 0.36;
double Meniscus::DEF_A_POS = 8.9;
double Meniscus::DEF_B_POS = 8.0;
double Meniscus::DEF_STD_DEV_MULT = 1.5;
short Meniscus::DEF_FILL_LINE_WDTH = 45;
short Meniscus::DEF_DIST_BTWN_FILL_LINES = 150;
double Meniscus::DEF_HALF_HEIGHT_CENTER_CHUNK = 10.0;

namespace {

// The inverse of the analysis's millimetres per pixel. For example, 0.05 mm per pixel gives 20
// pixels per mm.
double pixelsPerMm(FullAnalysis* super)
{
    return 1.0 / super->cbc.getMmPerPixel();
}

}  // namespace

Meniscus::Meniscus(Img::Image& image, BoxOInterfaces& interfaces)
    : Interface(image, interfaces, false),
      meniscusWdthA(DEF_MENISCUS_WDTH_A),
      thresholdPercentA(DEF_THRESHOLD_PERCENT_A),
      meniscusWdthB(DEF_MENISCUS_WDTH_B),
      thresholdPercentB(DEF_THRESHOLD_PERCENT_B),
      aPos(DEF_A_POS),
      bPos(DEF_B_POS),
      stdDevMult(DEF_STD_DEV_MULT),
      indent(QStringLiteral("    "))
{
}

// Truncates the stored centre row toward zero.
short Meniscus::centreRow() const
{
    return short(int(interfaces.centerRow.get()));
}

std::vector<double> Meniscus::getRPGScan(short first, short last, short halfHeight, Img::Image& image,
                                         short centreRow)
{
    const int rows = image.get_NumRows();
    // A centre row of 0 also counts as outside. Reversed columns give an empty scan, but columns
    // outside the image throw instead.
    if (centreRow <= 0 || centreRow >= rows || last < first)
        return {};
    if (first < 0 || last >= image.get_NumCol())
        throw std::out_of_range("Meniscus: profile columns outside the image");
    // Holds one entry per column of first..last, both ends included. For that reason each row is
    // read up to last + 1.
    std::vector<double> sums(size_t(last - first + 1), 0.0);
    // The rows are not clipped by the rule; reading only those inside the image keeps every read
    // in the image while the divisor stays the band's full height.
    const int firstRow = std::max(0, centreRow - halfHeight);
    const int lastRow = std::min(rows - 1, centreRow + halfHeight);
    for (int row = firstRow; row <= lastRow; ++row) {
        const std::vector<double> red = image.getImageRow(Img::RED, short(row), first, short(last + 1));
        const std::vector<double> green = image.getImageRow(Img::GREEN, short(row), first, short(last + 1));
        for (size_t i = 0; i < sums.size(); ++i)
            sums[i] += red[i] + green[i];
    }
    // For example, halfHeight 10 gives a divisor of 21. With centre row 5, only rows 0..15 are
    // read, yet their sums are still divided by 21.
    const double divisor = 2.0 * halfHeight + 1.0;
    for (double& s : sums)
        s /= divisor;
    return sums;
}

bool Meniscus::findInterface(FullAnalysis* super)
{
    qDebug() << "\n" << "-- MENISCUS TUVO: START --";
    // between() reads the A/B values from super->meniscusSettings rather than from the members, so
    // they are stored before the fill-line check and the walk.
    super->meniscusSettings = FullAnalysis::MeniscusSettings{meniscusWdthA, meniscusWdthB, thresholdPercentA,
                                                             thresholdPercentB, aPos, bPos};
    bool result = false;
    if (checkFillLines(super)) {
        const double meniscus = findMeniscus(super, 0.0);
        interfaces.meniscus.set(meniscus);
        qDebug() << indent + QStringLiteral("meniscus loc = ") << meniscus;
        // findMeniscus returns 0.0 when it fails, so only a positive column counts as found.
        result = interfaces.meniscus.get() > 0.0;
    }
    qDebug() << "-- MENISCUS TUVO: DONE --" << "\n";
    return result;
}

bool Meniscus::checkFillLines(FullAnalysis* super)
{
    // -1.0 marks a column that is not known yet; the fallbacks below test for it.
    fillLineTop = fillLineBottom = fillLineBottomEnd = -1.0;
    const Interface& line1 = *super->topFallingFillLine;
    const Interface& line2 = *super->topRisingFillLine;
    const Interface& line3 = *super->bottomFallingFillLine;
    const Interface& line4 = *super->bottomRisingFillLine;
    // The top line prefers its rising edge. When only the falling edge is known, the top is placed
    // one fill-line width (45) after it.
    if (line2.found)
        fillLineTop = line2.position;
    else if (line1.found)
        fillLineTop = line1.position + DEF_FILL_LINE_WDTH;
    // The bottom line prefers its falling edge, and its end is the rising edge. With only the
    // rising edge, the bottom is placed 45 columns before it.
    if (line3.found) {
        fillLineBottom = line3.position;
        if (line4.found)
            fillLineBottomEnd = line4.position;
    } else if (line4.found) {
        fillLineBottom = line4.position - DEF_FILL_LINE_WDTH;
        fillLineBottomEnd = line4.position;
    }
    // With only the bottom known, the top is taken 150 columns earlier. For example, a bottom of
    // 900 gives a top of 750.
    if (fillLineTop == -1.0) {
        if (fillLineBottom == -1.0) {
            qDebug() << indent + QStringLiteral("  Failed finding the fill lines");
            return false;
        }
        if (fillLineBottom > -1.0)
            fillLineTop = fillLineBottom - DEF_DIST_BTWN_FILL_LINES;
    }
    // With only the top known, the bottom is placed 150 columns after it.
    if (fillLineTop > -1.0 && fillLineBottom == -1.0)
        fillLineBottom = fillLineTop + DEF_DIST_BTWN_FILL_LINES;
    // An end not found is taken one fill-line width (45) after the bottom.
    if (fillLineBottomEnd == -1.0 && fillLineBottom > -1.0)
        fillLineBottomEnd = fillLineBottom + DEF_FILL_LINE_WDTH;
    return true;
}

void Meniscus::measureLevels(FullAnalysis* super)
{
    const short row = centreRow();
    // Without a top falling edge, positions A and B are measured back from column -1.
    referenceColumn = super->topFallingFillLine->found ? super->topFallingFillLine->position : -1.0;
    high = ZubMath::Statistics::Average(
        getRPGScan(short(int(fillLineTop)), short(int(fillLineBottom)), halfHeight(), image, row));
    const std::vector<double> before = getRPGScan(0, short(int(fillLineBottom)), halfHeight(), image, row);
    // low is the darkest column from column 0 to the bottom fill line. at(0) throws when that scan
    // is empty.
    low = before.at(0);
    for (const double v : before)
        if (v < low)
            low = v;
}

double Meniscus::calcThreshold(FullAnalysis* super, double x)
{
    measureLevels(super);
    thresholdPercent = getThresholdPercent(super, x);
    // For example, low 200, high 1200 and fraction 0.4 give 600.
    return low + thresholdPercent * (high - low);
}

double Meniscus::posMmToPix(FullAnalysis* super, double mm) const
{
    // For example, reference 1000, 8.9 mm and 20 pixels per mm give 1000 − 178 = 822.
    return referenceColumn - mm * pixelsPerMm(super);
}

double Meniscus::between(FullAnalysis* super, double x, double aValue, double bValue)
{
    // This overwrites the members with pixel columns, and those are what the report prints. With
    // the defaults, A (8.9 mm back) lies at a lower column than B (8.0 mm back).
    aPos = posMmToPix(super, super->meniscusSettings.aPos);
    bPos = posMmToPix(super, super->meniscusSettings.bPos);
    // Columns at or before A take the A value and columns at or after B take the B value. In
    // between, the value changes linearly: with A at 822, B at 840 and x at 831, fractions 0.4 and
    // 0.6 give 0.5.
    if (aPos >= x)
        return aValue;
    if (bPos <= x)
        return bValue;
    if (aPos < x && x < bPos)
        return aValue + (x - aPos) * (bValue - aValue) / (bPos - aPos);
    return 0.0;
}

double Meniscus::getThresholdPercent(FullAnalysis* super, double x)
{
    const FullAnalysis::MeniscusSettings& s = super->meniscusSettings;
    return between(super, x, s.thresholdPercentA, s.thresholdPercentB);
}

double Meniscus::getMeniscusWdth(FullAnalysis* super, double x)
{
    const FullAnalysis::MeniscusSettings& s = super->meniscusSettings;
    return between(super, x, s.meniscusWdthA, s.meniscusWdthB);
}

double Meniscus::findMeniscus(FullAnalysis* super, double)
{
    const std::vector<double> profile = getRPGScan(0, short(int(fillLineBottomEnd)), halfHeight(), image, centreRow());
    // The two levels depend on nothing the walk changes: measured once, every column's threshold
    // is the one calcThreshold gives there.
    double threshold = 0.0;
    // Ends as the index of the first column brighter than its threshold, or as the profile's
    // length when no column is.
    int walked = 0;
    if (!profile.empty())
        measureLevels(super);
    for (const double value : profile) {
        // The fraction depends on the column being tested, so the threshold is recomputed at every
        // step.
        thresholdPercent = getThresholdPercent(super, walked);
        threshold = low + thresholdPercent * (high - low);
        if (value > threshold)
            break;
        ++walked;
    }
    const double positionWalked = walked;
    const double ppm = pixelsPerMm(super);
    const double width = getMeniscusWdth(super, positionWalked);
    // For example, a walk ending at 300 with width 0.3 mm at 20 pixels per mm gives 306.
    const double candidate = positionWalked + width * ppm;
    auto g = [](double v) { return QString::number(v, 'g'); };
    super->meniscusReport += QStringLiteral("threshold:           %1\n").arg(g(threshold));
    super->meniscusReport += QStringLiteral("meniscusWdth:        %1\n").arg(g(width));
    super->meniscusReport += QStringLiteral("threshold %:         %1\n").arg(g(thresholdPercent));
    super->meniscusReport += QStringLiteral("A position (pixels): %1\n").arg(g(aPos));
    super->meniscusReport += QStringLiteral("B position (pixels): %1\n").arg(g(bPos));
    super->meniscusReport += QStringLiteral("high:                %1\n").arg(g(high));
    super->meniscusReport += QStringLiteral("low:                 %1\n").arg(g(low));
    super->meniscusReport += QStringLiteral("ppm:                 %1\n").arg(g(ppm));
    // A walk that stops at column 0 (column 0 already bright, or an empty profile) falls back to
    // the on-screen test.
    if (walked != 0)
        return candidate;
    if (isMeniscusOnTheScreen(super))
        return getMeniscusMax(super);
    qDebug() << "FAILED TO FIND A MENISCUS !";
    return 0.0;
}

bool Meniscus::isMeniscusOnTheScreen(FullAnalysis* super)
{
    const short row = centreRow();
    const double w = getMeniscusWdth(super, 0.0);
    // The spread of the first meniscus width's columns is compared with the spread of the plasma,
    // which is read 40 columns inside each fill line.
    const double s1 =
        ZubMath::Statistics::standardDeviation(getRPGScan(0, short(int(w * pixelsPerMm(super))), halfHeight(), image, row));
    const double s2 = ZubMath::Statistics::standardDeviation(getRPGScan(
        short(int(fillLineTop) + 40), short(int(fillLineBottom) - 40), halfHeight(), image, row));
    // For example, a plasma spread of 10 with multiplier 1.5 needs a spread of at least 15 near
    // column 0.
    if (s1 < stdDevMult * s2) {
        qDebug() << indent + QStringLiteral("MENISCUS is NOT on the screen !!!!!! ");
        return false;
    }
    return true;
}

double Meniscus::getMeniscusMax(FullAnalysis* super)
{
    const double w = getMeniscusWdth(super, 0.0);
    // One meniscus width in pixels plus 5. For example, 0.3 mm at 20 pixels per mm reads columns
    // 0..11.
    const short last = short(int(w * pixelsPerMm(super) + 5.0));
    const std::vector<double> profile = getRPGScan(0, last, halfHeight(), image, centreRow());
    size_t best = 0;
    // The strict comparison keeps the first of equal maxima. An empty profile gives column 0.
    for (size_t i = 1; i < profile.size(); ++i)
        if (profile[i] > profile[best])
            best = i;
    return double(best);
}
