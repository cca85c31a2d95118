// The self test's tube check: is anything left in the rotor.
#include "fsm/PostTubeCheckFsm.h"

#include "Log.h"
#include "Oxel.h"
#include "fsm/AcquireImageFsm.h"
#include "fsm/StopImaging.h"
#include "fsm/TubeImageWork.h"
#include "ifinder/FullAnalysis.h"
#include "ifinder/RawImage.h"
#include "machine/config/Config.h"
#include "oxeldata/MachineData.h"
#include "platform/PathRoot.h"

// Keeps the machine's plane pool, which startAnalysis and releaseAnalysis hand to the shared
// tube-image helpers.
PostTubeCheckFsm::PostTubeCheckFsm(Oxel* oxel) : FsmBase(oxel, nullptr), planePool(oxel->planePool)
{
    LOG_TRACE_BEGIN();
    setObjectName(QStringLiteral("PostTubeCheckFsm"));
    LOG_TRACE_END();
}

PostTubeCheckFsm::~PostTubeCheckFsm()
{
    LOG_TRACE_BEGIN();
    // Torn down with its parent, the machine may leave the camera filling the frame or a worker
    // classifying it.
    if (acquireFsm)
        StopImaging::stop(*oxel);
    releaseImage();
    releaseAnalysis();
    LOG_TRACE_END();
}

void PostTubeCheckFsm::init()
{
    LOG_TRACE_BEGIN();
    check_DRAM_FreeMemory(LOC_FULL);
    Config* config = oxel->config;
    // Both settings are read again on each init, so a changed value takes effect at the next self
    // test; 60 is the intensity used when the key is absent.
    lightIntensity = config->integerValue(QStringLiteral("camera.tubeImage.lightIntensity"), 60);
    tubeCheckBypass = config->booleanValue(QStringLiteral("fsm.post.tubeCheck.bypass"), false);
    // 100 matches no state, so the first tick in PTC_BYPASS (101) counts as an entry.
    prevState = 100;
    // Drops any frame left from an earlier run before the machine starts over.
    releaseImage();
    state = PTC_BYPASS;
    LOG_TRACE_END();
}

void PostTubeCheckFsm::logState(const QString& name, const char* when) const
{
    LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("%1: on %2").arg(name, QLatin1String(when)));
}

FsmBase::e_fsm_result PostTubeCheckFsm::fsm(e_msg msg, int& exitCode)
{
    result = FSM_RUNNING;
    // onEntry is true only on the first tick after a state change; the states use it for their
    // one-time work.
    onEntry = state != prevState;
    prevState = state;
    // The door is checked before any state's work on every tick. Once in DOOR_OPEN the machine
    // stays there, and each later tick repeats the clean-up and reports 106 again.
    if (state == DOOR_OPEN || !isChamberDoorClosed(true)) {
        state = DOOR_OPEN;
        exitCode = cleanAndExit(QStringLiteral("DOOR_OPEN"));
        return result;
    }
    switch (state) {
    case PTC_BYPASS:
        logState(QStringLiteral("PTC_BYPASS"), "entry");
        // The bypass flag read in init picks between PTC_BYPASSED, which ends with 8 without
        // imaging, and taking the tube image.
        state = chkBypass(tubeCheckBypass, PTC_BYPASSED, PTC_TUBE_IMAGE);
        break;
    case PTC_TUBE_IMAGE:
        if (onEntry)
            startImage();
        // The acquisition child runs on every tick; the map set in startImage routes its
        // SAVE_IMAGE exit to PTC_WRITE_IMAGE.
        state = doChildFsm(msg, state, acquireFsm);
        break;
    case PTC_WRITE_IMAGE:
        if (onEntry) {
            logState(QStringLiteral("PTC_WRITE_IMAGE"), "entry");
            writeCopies();
        }
        // This state lasts a single tick: the copies are written on entry, and the analysis starts
        // on the next tick.
        state = PTC_CHECK;
        logState(QStringLiteral("PTC_WRITE_IMAGE"), "exit");
        break;
    case PTC_CHECK:
        if (onEntry)
            startAnalysis();
        // Polled once per tick; classify reads the worker's result only after the task reports it
        // has finished.
        if (analysisTask->isFinished())
            classify(exitCode);
        break;
    case PTC_BYPASSED:
        logState(QStringLiteral("PTC_BYPASSED"), "entry");
        exitCode = NO_TUBE;
        // A bypass ends the check as if the rotor were empty.
        result = FSM_DONE;
        break;
    default:
        // Any other value of state keeps the machine running and raises fault 816 on each tick.
        LOG_CON_FILE(LogLevel::ERROR, QStringLiteral("STATE FAULT: Bad state = %1").arg(state));
        emit fault(e_fault(816), LOC_FULL);
        break;
    }
    return result;
}

void PostTubeCheckFsm::startImage()
{
    logState(QStringLiteral("PTC_TUBE_IMAGE"), "entry");
    // The frame is saved under the image storage path, mapped through PathRoot like the USB
    // copies.
    const QString fileName = Oxel::IMAGE_STORAGE_PATH + IMAGE_NAME;
    const MachineData& machine = *oxel->machineData;
    const ImageRect& window = machine.tubeRect;
    // Any earlier frame is released before a new one replaces it.
    releaseImage();
    // The frame covers only the tube window from the machine data, starting at its first row and
    // column.
    rawImage = std::make_unique<RawImage>(window.width, window.height, window.firstRow, window.firstCol,
                                          oxel->sampleData.imgEnvironment);
    transitionMap = std::make_unique<QMap<int, int>>(QMap<int, int>{{AcquireImageFsm::SAVE_IMAGE, PTC_WRITE_IMAGE}});
    // The child gets a plain pointer to the frame owned by rawImage, so the frame must outlive the
    // acquisition; cleanAndExit and the destructor stop imaging before they release it.
    acquireFsm = new AcquireImageFsm(oxel, machine.tube, TUBE_ANALYSIS_IMAGE, rawImage.get(), lightIntensity,
                                     PathRoot::map(fileName));
}

void PostTubeCheckFsm::writeCopies()
{
    Config* config = oxel->config;
    // Each copy has its own flag, and both are off by default. With both set, the frame is written
    // twice, the internal copy first.
    if (config->booleanValue(QStringLiteral("camera.usb.internal"), false))
        writeImage(Oxel::INTERNAL_USB_PATH, IMAGE_NAME);
    if (config->booleanValue(QStringLiteral("camera.usb.external"), false))
        writeImage(Oxel::EXTERNAL_USB_PATH, IMAGE_NAME);
}

void PostTubeCheckFsm::writeImage(const QString& dir, const QString& name)
{
    // A missing storage or a failed write is logged by the writer; the check goes on.
    rawImage->writeFile(PathRoot::map(dir + name));
}

void PostTubeCheckFsm::startAnalysis()
{
    logState(QStringLiteral("PTC_CHECK"), "entry");
    // The lambda selects the tube check from the full analysis. fullAnalysis and analysisTask go
    // to the helper by reference; PTC_CHECK then polls the task, and classify releases both.
    TubeImageWork::startAnalysis(*oxel, rawImage.get(), planePool, [](FullAnalysis& analysis) { return analysis.tCheck(); },
                                 fullAnalysis, analysisTask);
    // Started with the analysis so that classify can log how long the worker took.
    stepTimer.start();
}

void PostTubeCheckFsm::classify(int& exitCode)
{
    logState(QStringLiteral("PTC_CHECK"), "exit");
    // Milliseconds become seconds: 2350 ms is logged as 2.35 seconds.
    LOG_CON_FILE(LogLevel::INFO,
                 QStringLiteral("Tube analysis time = %1 seconds.").arg(double(stepTimer.elapsed()) / 1000.0));
    // ERROR is kept if result() throws, and like every outcome except NO_TUBE it ends as NOT_EMPTY
    // (6).
    int outcome = FullAnalysis::ERROR;
    try {
        outcome = analysisTask->result();
    } catch (const std::exception& error) {
        LOG_CON_FILE(LogLevel::ERROR, QStringLiteral("Tube classification failed: %1").arg(QLatin1String(error.what())));
    } catch (...) {
        LOG_CON_FILE(LogLevel::ERROR, QStringLiteral("Tube classification failed"));
    }
    // The analysis was given a pointer to the frame, so the analysis is released before the frame
    // itself.
    releaseAnalysis();
    releaseImage();
    LOG_CON_FILE(LogLevel::INFO, QStringLiteral("PTC Result: %1").arg(outcome));
    // Only a NO_TUBE outcome gives exit 8; any other outcome gives 6.
    exitCode = outcome == FullAnalysis::NO_TUBE ? NO_TUBE : NOT_EMPTY;
    result = FSM_DONE;
}

int PostTubeCheckFsm::cleanAndExit(const QString& name)
{
    logState(name, "entry");
    // An acquisition still under way is stopped; its frame is released once the camera has ended.
    if (acquireFsm)
        StopImaging::stop(*oxel);
    releaseImage();
    result = FSM_DONE;
    logState(name, "exit");
    // At its only call the state is DOOR_OPEN, so the exit code is 106.
    return state;
}

void PostTubeCheckFsm::releaseImage()
{
    TubeImageWork::releaseImage(rawImage, oxel->camera);
}

void PostTubeCheckFsm::releaseAnalysis()
{
    TubeImageWork::releaseAnalysis(analysisTask, fullAnalysis, planePool);
}
