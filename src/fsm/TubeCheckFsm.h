// The tube check machine: what stands in the rotor before anything is spun.
#pragma once

#include "PoolTask.h"
#include "fsm/FsmBase.h"

#include <QString>

#include <functional>
#include <memory>

class FullAnalysis;
class RawImage;
namespace Img {
class PlanePool;
}

// Takes the tube-check image, classifies it with the tube analysis on the global pool (polled once
// per tick) and ends with one exit code for the parent: 0 or 7 a prespun blood tube (without or
// with a reportable sample error), 2 the reference tube, 3 the calibration rod, 4 a synthetic
// control, 5 a tube that needs spinning, 6 an analysis error, 8 no tube, 9 a cap not seated, 103
// analysis bypassed, 106 acquisition aborted, 107 still skewed after the allowed repositions.
// The reference tube and the calibration rod get their printouts, and in calibration mode the
// lamp level, tube shutter width or image scale is adjusted and stored. Whatever the worker or the
// camera may still use when the machine is deleted goes to the shared clean-up owner.
class TubeCheckFsm : public FsmBase {
    Q_OBJECT
public:
    enum e_state {
        TUBE_CHECK_ACQUIRE_IMAGE = 101,
        TUBE_CHECK_WRITE_IMAGE = 102,
        TUBE_CHECK_ANALYZE_BYPASS = 103,
        TUBE_CHECK_ANALYZE = 104,
        TRY_AGAIN = 105,
        ABORT = 106,
    };
    // Exit codes beside the analysis results.
    static constexpr int ANALYSIS_BYPASSED = 103;
    static constexpr int IMAGE_ABORTED = 106;
    static constexpr int STILL_SKEWED = 107;

    // The reference tube's windows for its patch's green mean, both centred on 930.
    static const int DEFAULT_LUMOGEN_LAMP_UPPER = 960;
    static const int DEFAULT_LUMOGEN_LAMP_LOWER = 900;
    static const int DEFAULT_LUMOGEN_SHUTTER_UPPER = 945;
    static const int DEFAULT_LUMOGEN_SHUTTER_LOWER = 915;

    // What the worker runs on each analysis; the whole analysis by default. Tests set it to give a
    // result no image produces (a cap not seated); main thread, set while no machine runs.
    using AnalysisRun = std::function<int(FullAnalysis&)>;
    static AnalysisRun analysisRun;

    explicit TubeCheckFsm(Oxel* oxel);
    ~TubeCheckFsm() override;

    e_fsm_result fsm(e_msg msg, int& exitCode) override;
    void init() override;

    int currentState() const { return state; }
    int repositions() const { return repositionCount; }
    int lampLevel() const { return lightIntensity; }
    // The lamp and shutter windows after init() repaired them: lower and upper bounds.
    int lampWindowLower() const { return lampLower; }
    int lampWindowUpper() const { return lampUpper; }
    int shutterWindowLower() const { return shutterLower; }
    int shutterWindowUpper() const { return shutterUpper; }

    // The step that moves a green mean toward the middle of a window: (middle - green) / divisor,
    // rounded away from zero.
    static int stepToward(int lower, int upper, double green, double divisor);

private:
    void logState(int which, const char* when);
    void startImage();
    void startAnalysis();
    void classify(int& exitCode);
    // With sample error 60 active: repositions (true), or ends with STILL_SKEWED (true) once the
    // repositions are used up. False when the tube is not skewed.
    bool repositionIfSkewed(int& exitCode);
    // The reference tube's reading; false when calibration mode halted (no copies then).
    bool handleReferenceTube(int& exitCode);
    void handleCalRod(int& exitCode);
    void writeImage(const QString& dir, const QString& suffix);
    void writeCopies();
    void finish(int code, int& exitCode);
    // Hand the analysis (with its task and plane pool) and the frame to the clean-up owner, which
    // releases each once the worker, or the camera, is done with it.
    void releaseAnalysis();
    void releaseImage();

    bool tubeCheckBypass = false;
    bool forceCycle = false;
    bool analysisBypass = false;
    FsmBase* acquireFsm = nullptr;
    std::unique_ptr<RawImage> image;
    QString imageSuffix;
    std::unique_ptr<PoolTask<int>> analysisTask;
    std::unique_ptr<FullAnalysis> analysis;
    std::shared_ptr<Img::PlanePool> planePool;
    int lightIntensity = 60;
    int lampUpper = DEFAULT_LUMOGEN_LAMP_UPPER;
    int lampLower = DEFAULT_LUMOGEN_LAMP_LOWER;
    int shutterUpper = DEFAULT_LUMOGEN_SHUTTER_UPPER;
    int shutterLower = DEFAULT_LUMOGEN_SHUTTER_LOWER;
    bool printoutPending = true;
    int repositionCount = 0;
    int maxRepositions = 2;
    QString imageFileName;
    int state = TUBE_CHECK_ACQUIRE_IMAGE;
    int prevState = 100;
};
