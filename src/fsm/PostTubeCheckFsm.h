// The self test's tube check: is anything left in the rotor.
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

// Takes the tube image ("postTube.raw"), copies it to the USB storages when configured and
// classifies it with the tube check of the analysis on the global pool (polled once per tick).
// Exit codes: 8 the rotor is empty or the check is bypassed, 6 anything else (a tube, a
// reference article, an analysis error), 106 the lid was found open (fault 603). An aborted
// acquisition leaves the machine in its bad state, raising 816 on every tick. Whatever the camera
// or the worker may still use when the machine gives up goes to the shared clean-up owner.
class PostTubeCheckFsm : public FsmBase {
    Q_OBJECT
public:
    enum e_state {
        PTC_BYPASS = 101,
        PTC_TUBE_IMAGE = 102,
        PTC_WRITE_IMAGE = 103,
        PTC_CHECK = 104,
        PTC_BYPASSED = 105,
        DOOR_OPEN = 106,
    };
    // Exit codes beside DOOR_OPEN.
    static constexpr int NOT_EMPTY = 6;
    static constexpr int NO_TUBE = 8;
    static inline const QString IMAGE_NAME = QStringLiteral("postTube.raw");

    explicit PostTubeCheckFsm(Oxel* oxel);
    ~PostTubeCheckFsm() override;

    e_fsm_result fsm(e_msg msg, int& exitCode) override;
    void init() override;

    int currentState() const { return state; }

private:
    void logState(const QString& name, const char* when) const;
    void startImage();
    void writeCopies();
    void writeImage(const QString& dir, const QString& name);
    void startAnalysis();
    void classify(int& exitCode);
    // Gives up the frame (stopping an acquisition that still fills it) and ends with the state.
    int cleanAndExit(const QString& name);
    void releaseImage();
    void releaseAnalysis();

    FsmBase* acquireFsm = nullptr;
    std::unique_ptr<RawImage> rawImage;
    std::unique_ptr<PoolTask<int>> analysisTask;
    std::unique_ptr<FullAnalysis> fullAnalysis;
    std::shared_ptr<Img::PlanePool> planePool;
    StepTimer stepTimer;
    bool tubeCheckBypass = false;
    int lightIntensity = 60;
    int state = PTC_BYPASS;
    int prevState = 100;
};
