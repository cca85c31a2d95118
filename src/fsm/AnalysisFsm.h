// The analysis machine: the analysis image of the spun tube and its blood count.
#pragma once

#include "PoolTask.h"
#include "fsm/FsmBase.h"
#include "fsm/StepTimer.h"

#include <QString>

#include <memory>

class FullAnalysis;
class RawImage;
namespace Img {
class PlanePool;
}

// Takes the analysis image, copies it to USB storage on request, runs the tube analysis on the
// global pool (polled once per tick) into the sample record, re-indexes the rotor and retakes the
// image while the tube is skewed, and marks a tube missing from the image as thrown. Exit codes:
// 104 analysed (also when the repositions ran out: fault 605, the skew error stays in the record),
// 105 bypassed, 106 acquisition aborted, 108 lid opened. Whatever the worker or the camera may
// still use when the machine ends or is deleted goes to the shared clean-up owner.
class AnalysisFsm : public FsmBase {
    Q_OBJECT
public:
    enum e_state {
        ANALYSIS_BYPASS = 101,
        ANALYSIS_TUBE_IMAGE = 102,
        ANALYSIS_WRITE_IMAGE = 103,
        ANALYSIS_CBC = 104,
        ANALYSIS_BYPASSED = 105,
        ABORT_IMAGE = 106,
        DOOR_OPEN = 108,
        TRY_AGAIN = 109,
    };

    explicit AnalysisFsm(Oxel* oxel);
    ~AnalysisFsm() override;

    e_fsm_result fsm(e_msg msg, int& exitCode) override;
    void init() override;

    int currentState() const { return state; }
    int repositions() const { return repositionCount; }

private:
    void logState(int which, const char* when);
    void startImage();
    void writeImage(const QString& dir, const QString& suffix);
    void startAnalysis();
    void evaluate(int& exitCode);
    void finish(int& exitCode);
    // The common end of the bypass, abort and open-lid states: the state number as exit code.
    int cleanAndExit(const QString& stateName);
    // Hand the analysis (with its task and plane pool) and the frame to the clean-up owner, which
    // releases each once the worker, or the camera, is done with it.
    void releaseAnalysis();
    void releaseImage();

    std::unique_ptr<RawImage> image;
    std::unique_ptr<PoolTask<int>> analysisTask;
    std::unique_ptr<FullAnalysis> analysis;
    std::shared_ptr<Img::PlanePool> planePool;
    FsmBase* acquireFsm = nullptr;
    StepTimer stopwatch;
    bool bypass = false;
    int lightIntensity = 60;
    int repositionCount = 0;
    int maxRepositions = 2;
    int state = ANALYSIS_BYPASS;
    int prevState = 100;
};
