// The label burn-in machine: learns the calibration label's band widths from a run of images.
#pragma once

#include "PoolTask.h"
#include "fsm/FsmBase.h"
#include "ifinder/Cal.h"
#include "ifinder/FullCal.h"

#include <QList>
#include <QString>

#include <array>
#include <memory>

class ImageEnvironment;
class RawImage;

// Releases the rotor, enables the drive and captures the index, then images the calibration label
// `ryx.burn.label.count` times, sending the rotor home and capturing the index again before every
// later image. Each image is analysed on the global pool (polled once per tick); the six band
// lengths of the three levels are printed and collected. After the last image the spread,
// minimum, maximum and rounded average of every band are printed as tables; when every band's
// spread is below 2 pixels², `ryx.burn.label` is cleared and the averaged widths are stored as
// `label.levelN.widths`, the reference of the label check. Exit codes: 1017 failed, 1018 passed
// (also when the analysis is bypassed, which stores nothing), 1019 the lid was opened (fault 603).
// Whatever the worker or the camera may still use when the machine is deleted goes to the shared
// clean-up owner.
class CalLabelBurnInFsm : public FsmBase {
    Q_OBJECT
public:
    enum e_state {
        CAL_BURN_RELEASE = 1003,
        CAL_BURN_DOOR = 1004,
        CAL_BURN_ENABLE = 1005,
        CAL_BURN_WAIT_FOR_MOTOR = 1006,
        CAL_BURN_INIT = 1007,
        CAL_BURN_IMAGE_ACQUIRE = 1009,
        CAL_BURN_BYPASS = 1010,
        CAL_BURN_ANALYZE = 1011,
        CAL_BURN_REPOSITION = 1012,
        CAL_BURN_MINS = 1013,
        CAL_BURN_MAXES = 1014,
        CAL_BURN_AVGS = 1015,
        CAL_BURN_STD_DEVS = 1016,
        CAL_BURN_FAIL = 1017,
        CAL_BURN_PASS = 1018,
        CAL_BURN_DOOR_EXIT = 1019,
    };
    static constexpr int LEVELS = 3;
    static constexpr int BANDS = 6;
    // A band's spread (variance about the rounded mean, pixels²) must stay below this to pass.
    static constexpr double MAX_SPREAD = 2.0;

    // One list of lengths per band and level, band-major: list 3 (k - 1) + (L - 1) holds band k
    // of level L, one value per analysed image in image order.
    using BandSamples = std::array<QList<double>, BANDS * LEVELS>;
    // One of the statistics below.
    using Statistic = bool (*)(const QList<double>&, double&);

    explicit CalLabelBurnInFsm(Oxel* oxel);
    ~CalLabelBurnInFsm() override;

    e_fsm_result fsm(e_msg msg, int& exitCode) override;
    void init() override;

    // The statistics of one band's lengths; sums run in list order in double precision.
    // The mean rounded to a whole number, halves upwards; false (result untouched) when empty.
    static bool getAvg(const QList<double>& values, double& result);
    // The spread Σ(x - m)² / (n - 1) about the rounded mean m; true when n ≥ 2 and the spread is
    // below MAX_SPREAD (stored in either case). With fewer than two values: 0 and false.
    static bool getStdDev(const QList<double>& values, double& result);
    // The largest and the smallest value; false (result untouched) when empty.
    static bool getMax(const QList<double>& values, double& result);
    static bool getMin(const QList<double>& values, double& result);

    static int sampleList(int band, int level) { return LEVELS * (band - 1) + (level - 1); }
    // Appends the band lengths I(k+1) - I(k) of `cal`'s three levels, subtracted in single
    // precision, to their lists.
    static void collectBands(const Cal& cal, BandSamples& samples);
    // Rebuilds `cal` as a table whose band lengths are the statistic of each band: I1 at 0, each
    // later position the previous one plus the statistic. Per level, whether all six statistic
    // calls returned true.
    static std::array<bool, LEVELS> buildTable(Cal& cal, const BandSamples& samples, Statistic statistic);
    // I2 to I7 of a level as stored under `label.levelN.widths`: each widened to double in
    // format 'g' with six digits, joined by ",".
    static QString widthsText(const CalInterfaces& level);

    int currentState() const { return state; }
    int imagesAnalysed() const { return imageCount; }
    const BandSamples& samples() const { return bandSamples; }
    std::array<bool, LEVELS> levelsPassed() const { return levelPassed; }

private:
    // One analysis with the record its worker writes, kept together so that all of it can
    // outlive the machine.
    struct LabelAnalysis;

    // What the lid switches last reported, without a fault.
    bool lidOpen() const;
    void logState(int which, const char* when) const;
    void runState(e_msg msg, int& exitCode);
    void startImage();
    void writeCopies();
    void writeCopy(const QString& dir, const QString& name);
    void startAnalysis();
    void collect();
    void statisticsTable(Statistic statistic, const char* title);
    void finish(int code, int& exitCode);

    FsmBase* acquireFsm = nullptr;
    std::unique_ptr<PoolTask<FullCal::e_cal_vals>> analysisTask;
    std::unique_ptr<LabelAnalysis> analysis;
    std::unique_ptr<ImageEnvironment> imageEnv;
    std::unique_ptr<RawImage> rawImage;
    int lightIntensity = 60;
    QString imageFile;
    BandSamples bandSamples;
    bool analysisBypass = false;
    Cal cal;
    int imageCount = 0;
    int labelCount = 20;
    std::array<bool, LEVELS> levelPassed{};
    int state = CAL_BURN_RELEASE;
    int prevState = 1000;
};
