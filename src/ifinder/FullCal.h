// The analysis of one calibration-label image: borders, three level analyses and the corrections.
#pragma once

#include "ifinder/Cal.h"
#include "ifinder/Image.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <vector>

class CalInterfaces;
class OxelResultSet;
class RawImage;

// One label image: finds the label's top, bottom, left and right borders on intensity profiles,
// places the three level strips between top and bottom, lets a LevelAnalyzer judge each level
// against the preset record, and turns the label's tilt into a rotor correction. Created on the
// caller's thread, analysed once on a worker thread, read and deleted by the caller.
class FullCal : public QObject {
    Q_OBJECT
public:
    enum levels { LEVEL1 = 0, LEVEL2 = 1, LEVEL3 = 2 };
    enum e_cal_vals { PASSED = 0, LEVEL_FAILED = 1, LABEL_NOT_FOUND = 2, ANALYSIS_ERROR = 3 };

    // Low, nominal and high value of each quantity of one level, in the result set's units.
    struct parameterRanges {
        double hct[3];
        double hgb[3];
        double mchc[3];
        double grans[3];
        double lymphs[3];
        double plt[3];
    };

    static constexpr short vertOffsets[5] = {0, -10, 10, -20, 20};
    static constexpr int MAX_ENCODER_ADJUSTMENT = 8;
    static constexpr int LOG_LEVEL = 64;
    static inline const QString _VERSION = QStringLiteral("fc.00.05.20140910");

    // Border line search.
    static constexpr double V_THRESHOLD = 5.0;
    static constexpr double LEFT_VERT_BORDER_INCH = 0.089;
    static constexpr double RIGHT_VERT_BORDER_INCH_L1 = 0.045;
    static constexpr double RIGHT_VERT_BORDER_INCH_L2 = 0.157;
    static constexpr double RIGHT_VERT_BORDER_INCH_L3 = 0.246;
    static constexpr double V_TOL = 0.005;
    static constexpr double INCH2MM = 25.4;
    // Label size limits of the integrity tests, pixels.
    static constexpr int MIN_LABEL_WIDTH = 737;
    static constexpr int MAX_LABEL_WIDTH = 797;
    static constexpr int MIN_LABEL_HEIGHT = 314;
    static constexpr int MAX_LABEL_HEIGHT = 362;
    static constexpr int MAX_HEIGHT_DIFFERENCE = 5;
    // Degrees per radian as the corrections compute it (180 / 3.1415926), and encoder counts per
    // degree of rotor turn.
    static constexpr double DEGREES_PER_RADIAN = 57.295780490442965;
    static constexpr double COUNTS_PER_DEGREE = 5.68;

    // Builds the image from the frame; both records and the frame stay the caller's.
    FullCal(RawImage* frame, Cal& current, Cal& preset, double ppm, bool forcePass);
    ~FullCal() override;

    // The whole analysis, once per object, on a worker thread.
    e_cal_vals analyze();

    static QStringList getVersions();
    // The mean red plus green of the 17 rows around centreRow for the columns first..last.
    static std::vector<double> getCalScan(unsigned first, unsigned last, Img::Image& image, int centreRow);
    // Replaces one two-sample spike pattern per position near the profile's maximum by the mean
    // of its surroundings; true when something was replaced. Throws for an empty profile.
    static bool removeInappropriateIntensitySpikes(std::vector<double>& scan);

    // Border search (one column offset) and its retry loop.
    bool findLabelBorders(short leftVert, short width, bool ignoreIntegrity);
    bool align(bool check);

    // Corrections from the borders found.
    int recommendedEncoderCorrection();
    int recommendedCameraColCorrection();
    int recommendedCameraRowCorrection();

    // Edge searches; each writes the edge found into its first argument.
    void alignTop(short& top, double criticalValue, std::vector<double>& scan);
    void alignBottom(short& bottom, double criticalValue, std::vector<double>& scan);
    void alignLeft(short& left, double criticalValue, std::vector<double>& scan);
    void alignRight(levels level, short& right, double criticalValue, std::vector<double>& scan);
    void findVertBoarder(short& vertLinePos, double criticalValue, std::vector<double>& scan, short start, short end,
                         float vertLocMM, short delta);
    static void calcVertBoarderWin(float inch, short& leftDelta, short& rightDelta, double ppm);
    bool horizontalAlignmentIntegrityPasses();
    bool verticalAlignmentIntegrityPasses();

    // The level's records in a calibration record, in level order.
    static CalInterfaces& levelInterfaces(Cal& cal, levels level);
    static OxelResultSet& levelResults(Cal& cal, levels level);

    Img::Image image;
    std::vector<double> scan1;
    std::vector<double> leftRightScan;
    std::vector<double> scan2;
    double calPPM;
    Cal* currentCal;
    Cal* presetCal;
    short vertCenter = -1;
    short width = 0;
    double angle = 0.0;
    short labelTop = -1;
    short labelBottom = -1;
    short labelTop2 = -1;
    short labelBottom2 = -1;
    short labelLeft = -1;
    short labelRight = -1;
    short levelRow1 = 83;
    short levelRow2 = 200;
    short levelRow3 = 316;
    parameterRanges levelRanges1;
    parameterRanges levelRanges2;
    parameterRanges levelRanges3;
    bool forcePass;
};
