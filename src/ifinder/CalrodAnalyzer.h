// The calibration rod: its recognition in a tube image and the measurement of the image scale.
#pragma once

#include "ifinder/Analyzer.h"

#include <QMap>
#include <QString>

#include <mutex>

#include <vector>

// The analysis step for the calibration rod, whose marks put one edge every millimetre along the
// image's columns. Recognition finds a row showing the mark pattern and the rod's top and bottom
// rows; start() measures the pixels per millimetre on the rod's centre row. The outcome of the
// last rod analysis stays in one class-wide record for the whole program run.
class CalrodAnalyzer : public Analyzer {
    Q_OBJECT
public:
    enum CalRodErrorType : int {
        NO_ERRORS = 0,
        LOCAL_PPM_OUT_OF_RANGE = 1,
        INTERFACE_COUNT_OUT_OF_RANGE = 2,
        PATTERN_GAP_OUT_OF_RANGE = 3,
        PATTERN_COUNT_OUT_OF_RANGE = 4,
    };

    // The outcome of the last rod analysis: the last failure's text and type, and whether any
    // measurement has passed.
    struct CalRodError {
        QString text = QStringLiteral("Calibration Rod Analysis Failed!");
        CalRodErrorType type = NO_ERRORS;
        bool valid = false;
    };

    static const QString _VERSION;

    // Recognition.
    static constexpr double MIN_INTENSITY = 0;
    static constexpr double INTERSECTION_INTERVAL = 79.62;
    static constexpr double MIN_ALIGNMENT_ROD_CENTER_SPREAD = 80;
    static constexpr double MAX_ALIGNMENT_ROD_CENTER_SPREAD = 110;
    // Measurement.
    static constexpr double MIN_PPM = 39.81;
    static constexpr double MAX_PPM = 47.91;
    static constexpr int MIN_INTERFACES = 53;
    static constexpr int MAX_INTERFACES = 55;
    static constexpr double CALROD_SCAN_PCT = 0.39;

    explicit CalrodAnalyzer(FullAnalysis* analysis);

    // Measures the scale on the rod and stores it in the analysis: 8 when every check passed,
    // 10 when one failed or the measurement broke off.
    int start() override;

    // Recognition: true when the image shows the rod; then the analysis holds its centre, top and
    // bottom rows and the first skew point's column.
    bool isACalRod();
    // The first of the rows 40, 80, ... whose profile shows the mark pattern. On success `row` is
    // that row and `column` lies just inside the first dark mark from `column` on.
    bool findPattern(double& column, double& row);
    // The rod's edge rows in the column profile at `column`, searched from `row` up and down;
    // false when they lie closer than the rod can be high.
    bool findTopBottom(int row, double column, double& top, double& bottom);
    // Whether the level is crossed between profile[i - 1] and profile[i] (or profile[i] and
    // profile[i + 1]), either way.
    bool crossedThreshBottom(std::vector<double>& profile, int i, double level);
    bool crossedThreshTop(std::vector<double>& profile, int i, double level);
    // The second skew point, near the rod's far end, with the rod's edges there.
    bool findSkew();
    bool validCenterWidth(double top, double bottom);

    // Measurement steps.
    std::vector<double> getIntersections(std::vector<double>& profile);
    double calcAverage(int first, int count, std::vector<double>& profile);
    double idealize(double crossing, std::vector<double>& profile, bool rising);
    void calcWidths(std::vector<double>& positions, std::vector<double>& widths);
    int errors(std::vector<double> positions, std::vector<double> widths);
    double calcPPM(std::vector<double>& positions);
    void makeMarks(std::vector<double>& positions, std::vector<double>& marks);
    double calcResid(std::vector<double>& marks, std::vector<double>& positions, double scale);
    // Sharpness of the mark edges in five bands across the image, into the analysis.
    void measureFocus(std::vector<double>& profile, std::vector<double>& positions);

    // The process's last rod record; analyses on several threads at once share it under a lock.
    static CalRodErrorType getErrorType()
    {
        const std::lock_guard<std::mutex> lock(errorMutex);
        return error.type;
    }
    static bool isValid()
    {
        const std::lock_guard<std::mutex> lock(errorMutex);
        return error.valid;
    }
    static QString getErrorString()
    {
        const std::lock_guard<std::mutex> lock(errorMutex);
        return error.text;
    }

private:
    friend class CalrodAnalyzerTestAccess;

    void recordError(CalRodErrorType type, const QString& detail);
    static void markValid();

    // Never reset while the program runs: later analyses overwrite it.
    static CalRodError error;
    static inline std::mutex errorMutex;

    QMap<CalRodErrorType, QString> errorTexts;
};
