// The analysis of one calibration-label level against its learned band positions.
#pragma once

#include "cbc/Cbc.h"
#include "ifinder/FullCal.h"

#include <QObject>
#include <QString>

#include <vector>

class CalInterfaces;
class OxelResultSet;

// One level of one label image: finds the level's seven band boundaries on its row profile,
// compares the six band lengths with the preset record's and fills the level's results with its
// low, nominal or high values, or marks them not found.
class LevelAnalyzer : public QObject {
    Q_OBJECT
public:
    static inline const QString _VERSION = QStringLiteral("lv.00.02.20140724");
    // Shortest bright run that counts as a band.
    static constexpr int MIN_BAND_LENGTH = 60;

    LevelAnalyzer(FullCal* fullCal, FullCal::levels level, short row, CalInterfaces& interfaces,
                  OxelResultSet& results, CalInterfaces& presetInterfaces, FullCal::parameterRanges ranges,
                  unsigned long long color, double ppm);
    ~LevelAnalyzer() override;

    // True when the level passed.
    bool analyze();

    // 0 a band far shorter, 1 mostly shorter, 2 mostly equal, 3 mostly longer, 4 a band far longer.
    static unsigned areSimilarEnough(CalInterfaces& measured, CalInterfaces& preset);
    // The truncated smallest (or with `max` largest) value; false for an empty vector.
    static bool getScanMin(std::vector<double>& scan, short* out, bool max);
    // Refines a guessed edge column of `scan` (-1 stays -1): the steepest rising (or falling)
    // step within 7 columns of the guess, shifted toward the steeper of its two neighbouring
    // slopes; the guess itself when no step rises (falls). With `verbose` it logs the slopes and
    // shifts by a logarithmic amount instead. A step without two steps on each side is a range error.
    static double guessToAccurate(double guess, std::vector<double>& scan, bool rising, bool verbose);

    std::vector<double> scan;
    double threshold = 0.0;

private:
    // The middle of the level: I3 and I4, the flanks of the peak between the two bands.
    void findPeakFlanks();
    // The level's results from the chosen column of `ranges` (0 low, 1 nominal, 2 high).
    void setResults(int choice);
    void setResultsUnfound();

    FullCal* fullCal;
    short row;
    CalInterfaces& interfaces;
    OxelResultSet& results;
    CalInterfaces& presetInterfaces;
    FullCal::parameterRanges ranges;
    unsigned long long color;
    CBC cbc;
    FullCal::levels level;
};
