// The calibration-label check machine: images the label, analyses it, repositions when needed.
#pragma once

#include "PoolTask.h"
#include "fsm/FsmBase.h"
#include "ifinder/Cal.h"
#include "ifinder/FullCal.h"

#include <QString>

#include <memory>

class ImageEnvironment;
class RawImage;

// Takes the label image at the label position, analyses it on the global pool (polled once per
// tick) against the preset positions of the configured label widths, and re-indexes the rotor and
// tries again, counting the tries in a window, while the label is not found or needs a correction
// beyond the tolerance. Exit codes: the analysis result 0, 1 or 3 (1 also when bypassed), 108 when
// the acquisition was aborted, 109 when the repositions ran out. The caller's record receives the
// analysis's findings once it has finished. Whatever the worker or the camera may still use when
// the machine is deleted goes to the shared clean-up owner.
class CalFsm : public FsmBase {
    Q_OBJECT
public:
    enum e_state {
        CAL_IMAGE_ACQUIRE = 103,
        CAL_BYPASS_CHECK = 104,
        CAL_ANALYZE = 105,
        CAL_DONE = 106,
        CAL_REINITIALIZE = 107,
        ABORT = 108,
    };
    // The exit when the label stayed out of position after the allowed repositions.
    static constexpr int REPOSITIONS_EXHAUSTED = 109;
    // The text of a level's widths when none is configured.
    static inline const QString NO_WIDTHS = QStringLiteral("-1.0,-1.0,-1.0,-1.0,-1.0,-1.0");

    CalFsm(Oxel* oxel, Cal& cal, int imageType, QString fileName);
    ~CalFsm() override;

    e_fsm_result fsm(e_msg msg, int& exitCode) override;
    void init() override;

    // One level's preset positions from its widths text, I2 to I7 less I1 as the label burn-in
    // stores them: I1 at 0.0, then the six values; a missing value is -1.0, extra ones are ignored.
    static void presetLevel(const QString& widths, CalInterfaces& level);
    // The longest decimal number at the start of `text` after white space; 0.0 when none.
    static double leadingNumber(const QString& text);

    int currentState() const { return state; }
    int repositions() const { return repositionCount; }
    const Cal& preset() const { return presetCal; }

private:
    // One analysis with the records its worker reads and writes, kept together so that all of
    // it can outlive the machine.
    struct LabelAnalysis;

    void logState(int which, const char* when);
    void startImage();
    void startAnalysis();
    void evaluate(int& exitCode);

    FsmBase* childFsm = nullptr;
    std::unique_ptr<LabelAnalysis> analysis;
    std::unique_ptr<PoolTask<FullCal::e_cal_vals>> analysisTask;
    std::unique_ptr<RawImage> rawImage;
    int imageType;
    int lampIntensity = 60;
    QString fileName;
    int repositionCount = 0;
    Cal& calRecord;
    Cal presetCal;
    int maxRepositions = 2;
    int labelTolerance = 4;
    std::unique_ptr<ImageEnvironment> imageEnvironment;
    bool analysisBypass = false;
    int state = CAL_IMAGE_ACQUIRE;
    int prevState = 100;
};
