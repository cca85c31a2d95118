// The meniscus finder: where the plasma begins at the low-column end of the tube.
#pragma once

#include "ifinder/Interface.h"

#include <QString>

// Walks the centre brightness profile from column 0 to the first column brighter than a threshold
// between the darkest value before the bottom fill line and the plasma between the fill lines; the
// threshold's fraction and the meniscus width added change linearly between positions A and B,
// measured in millimetres before the top fill line's falling edge.
class Meniscus : public Interface {
public:
    static double DEF_THRESHOLD_PERCENT_A;
    static double DEF_MENISCUS_WDTH_A;
    static double DEF_THRESHOLD_PERCENT_B;
    static double DEF_MENISCUS_WDTH_B;
    static double DEF_A_POS;
    static double DEF_B_POS;
    static double DEF_STD_DEV_MULT;
    static short DEF_FILL_LINE_WDTH;
    static short DEF_DIST_BTWN_FILL_LINES;
    static double DEF_HALF_HEIGHT_CENTER_CHUNK;

    Meniscus(Img::Image& image, BoxOInterfaces& interfaces);

    // True when a meniscus above column 0 was stored as "Meniscus"; a failed walk stores 0.0.
    bool findInterface(FullAnalysis* super) override;
    // Derives the fill-line columns from the edges found; false when neither fill line is known.
    bool checkFillLines(FullAnalysis* super);
    // The threshold walk: the meniscus column, or 0.0.
    double findMeniscus(FullAnalysis* super, double unused);
    // The brightness threshold at a column (measures the two levels afresh).
    double calcThreshold(FullAnalysis* super, double x);
    double getThresholdPercent(FullAnalysis* super, double x);
    // In millimetres.
    double getMeniscusWdth(FullAnalysis* super, double x);
    double posMmToPix(FullAnalysis* super, double mm) const;
    // Mean red + green over rows centreRow - halfHeight .. centreRow + halfHeight (those inside the
    // image), per column first..last; empty for a centre row outside the image or last < first.
    static std::vector<double> getRPGScan(short first, short last, short halfHeight, Img::Image& image,
                                          short centreRow);
    // The brightest column near the start of the image.
    double getMeniscusMax(FullAnalysis* super);
    bool isMeniscusOnTheScreen(FullAnalysis* super);

    double meniscusWdthA;
    double thresholdPercentA;
    double meniscusWdthB;
    double thresholdPercentB;
    double aPos;
    double bPos;
    double stdDevMult;
    double thresholdPercent = 0.0;
    double high = 0.0;
    double low = 0.0;
    double referenceColumn = -1.0;
    double fillLineTop = -1.0;
    double fillLineBottom = -1.0;
    double fillLineBottomEnd = -1.0;
    QString indent;

private:
    // Sets referenceColumn, high and low; they depend only on the fill lines and the centre row.
    void measureLevels(FullAnalysis* super);
    // A value between the A and the B value by the column's place between positions A and B.
    double between(FullAnalysis* super, double x, double aValue, double bValue);
    short centreRow() const;
    short halfHeight() const { return short(int(DEF_HALF_HEIGHT_CENTER_CHUNK)); }
};
