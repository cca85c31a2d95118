// The analysis machine: the analysis image of the spun tube and its blood count.
#include "fsm/AnalysisFsm.h"

#include "Log.h"
#include "Oxel.h"
#include "fsm/AcquireImageFsm.h"
#include "fsm/TubeImageWork.h"
#include "ifinder/FullAnalysis.h"
#include "ifinder/RawImage.h"
#include "machine/SystemInfo.h"
#include "machine/config/Config.h"
#include "machine/lcd/OxelLcd.h"
#include "machine/motor/Motor.h"
#include "oxeldata/MachineData.h"
#include "platform/PathRoot.h"

// The plane pool pointer is taken once, at construction, from the instrument.
AnalysisFsm::AnalysisFsm(Oxel* oxel) : FsmBase(oxel, nullptr), planePool(oxel->planePool)
{
    LOG_TRACE_BEGIN();
    setObjectName(QStringLiteral("AnalysisFsm"));
    LOG_TRACE_END();
}

AnalysisFsm::~AnalysisFsm()
{
    // Ended by an open lid or torn down by a fault, the machine may leave a worker analysing into
    // the sample record or the camera filling the frame.
    releaseAnalysis();
    // The analysis is released before the frame: the worker analyses the frame, and the camera may
    // still be filling it.
    releaseImage();
}

void AnalysisFsm::init()
{
    check_DRAM_FreeMemory(LOC_FULL);
    Config* config = oxel->config;
    // The defaults apply when a key is missing: intensity 60, no bypass, and 2 repositions.
    lightIntensity = config->integerValue(QStringLiteral("camera.tubeImage.lightIntensity"), 60);
    bypass = config->booleanValue(QStringLiteral("fsm.analysis.bypass"), false);
    maxRepositions = config->integerValue(QStringLiteral("err.analysis.repositions"), 2);
    repositionCount = 0;
    prevState = 100;
    // Releasing here drops any frame left from an earlier run before the first image is taken.
    releaseImage();
    state = ANALYSIS_BYPASS;
    oxel->lcd->display_READING_CYCLE();
    oxel->lcd->update();
}

void AnalysisFsm::logState(int which, const char* when)
{
    static const QMap<int, QString> names = {
        {ANALYSIS_BYPASS, QStringLiteral("ANALYSIS_BYPASS")},
        {ANALYSIS_TUBE_IMAGE, QStringLiteral("ANALYSIS_TUBE_IMAGE")},
        {ANALYSIS_WRITE_IMAGE, QStringLiteral("ANALYSIS_WRITE_IMAGE")},
        {ANALYSIS_CBC, QStringLiteral("ANALYSIS_CBC")},
        {TRY_AGAIN, QStringLiteral("TRY_AGAIN")},
    };
    LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("%1: on %2").arg(names.value(which), QLatin1String(when)));
}

FsmBase::e_fsm_result AnalysisFsm::fsm(e_msg msg, int& exitCode)
{
    result = FSM_RUNNING;
    onEntry = state != prevState;
    prevState = state;
    // The lid is checked every tick, ahead of the switch. An open lid sends any state, including a
    // running count, to DOOR_OPEN, which releases the worker and the frame in the same tick.
    if (state != DOOR_OPEN && !isChamberDoorClosed(true))
        state = DOOR_OPEN;
    switch (state) {
    case ANALYSIS_BYPASS:
        logState(state, "entry");
        // When bypass is set, the machine skips imaging and ends with ANALYSIS_BYPASSED on the
        // next tick.
        state = chkBypass(bypass, ANALYSIS_BYPASSED, ANALYSIS_TUBE_IMAGE);
        break;
    case ANALYSIS_TUBE_IMAGE:
        if (onEntry)
            startImage();
        // The map built in startImage pairs the child's exits with the next state: 4 leads to
        // ANALYSIS_WRITE_IMAGE and 6 to ABORT_IMAGE.
        state = doChildFsm(msg, state, acquireFsm);
        break;
    case ANALYSIS_WRITE_IMAGE:
        if (onEntry) {
            logState(state, "entry");
            Config* config = oxel->config;
            // Each copy is written only when its config flag is set, so zero, one or two copies
            // are made. The step finishes within one tick.
            if (config->booleanValue(QStringLiteral("camera.usb.internal"), false))
                writeImage(Oxel::INTERNAL_USB_PATH, QStringLiteral("_analyze.raw"));
            if (config->booleanValue(QStringLiteral("camera.usb.external"), false))
                writeImage(Oxel::EXTERNAL_USB_PATH, QStringLiteral("_analyze.raw"));
        }
        logState(ANALYSIS_WRITE_IMAGE, "exit");
        state = ANALYSIS_CBC;
        break;
    case ANALYSIS_CBC:
        if (onEntry)
            startAnalysis();
        // The worker is polled every tick, and the results are judged only once its task reports
        // finished.
        if (analysisTask->isFinished())
            evaluate(exitCode);
        break;
    case ANALYSIS_BYPASSED:
        // Each end state reports its own number as the exit code, so ANALYSIS_BYPASSED,
        // ABORT_IMAGE and DOOR_OPEN can be told apart.
        exitCode = cleanAndExit(QStringLiteral("ANALYSIS_BYPASSED"));
        break;
    case ABORT_IMAGE:
        exitCode = cleanAndExit(QStringLiteral("ABORT_IMAGE"));
        break;
    case DOOR_OPEN:
        exitCode = cleanAndExit(QStringLiteral("DOOR_OPEN"));
        break;
    case TRY_AGAIN:
        if (onEntry) {
            logState(state, "entry");
            releaseAnalysis();
            releaseImage();
            // Re-indexing the drive comes before the new image. ANALYSIS_TUBE_IMAGE's entry then
            // builds a fresh frame and a fresh child machine.
            oxel->motor->command(Motor::CaptureIndex, 0, 0);
        }
        if (oxel->motor->commandComplete(Motor::CaptureIndex))
            state = ANALYSIS_TUBE_IMAGE;
        break;
    default:
        LOG_CON_FILE(LogLevel::ERROR, QStringLiteral("STATE FAULT: Bad state = %1").arg(state));
        emit fault(e_fault(807), LOC_FULL);
        break;
    }
    return result;
}

int AnalysisFsm::cleanAndExit(const QString& stateName)
{
    LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("%1: on entry").arg(stateName));
    LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("%1: on exit").arg(stateName));
    // An open lid ends the machine while the camera or the worker may still be at work.
    releaseAnalysis();
    releaseImage();
    result = FSM_DONE;
    // The caller stores the returned state as the exit code.
    return state;
}

void AnalysisFsm::startImage()
{
    logState(ANALYSIS_TUBE_IMAGE, "entry");
    const QString file = Oxel::IMAGE_STORAGE_PATH + QStringLiteral("analysis.raw");
    const ImageRect& window = oxel->machineData->tubeRect;
    // The old frame and its camera link are released before the new frame replaces it.
    releaseImage();
    image = std::make_unique<RawImage>(window.width, window.height, window.firstRow, window.firstCol,
                                       oxel->sampleData.imgEnvironment);
    transitionMap = std::make_unique<QMap<int, int>>(
        QMap<int, int>{{AcquireImageFsm::SAVE_IMAGE, ANALYSIS_WRITE_IMAGE}, {AcquireImageFsm::ABORT, ABORT_IMAGE}});
    // The image is taken at the machine data's tube position, and the file name is mapped through
    // PathRoot.
    acquireFsm = new AcquireImageFsm(oxel, oxel->machineData->tube, TUBE_ANALYSIS_IMAGE, image.get(), lightIntensity,
                                     PathRoot::map(file));
}

void AnalysisFsm::writeImage(const QString& dir, const QString& suffix)
{
    image->writeFile(PathRoot::map(TubeImageWork::copyName(*oxel, dir, suffix)));
}

void AnalysisFsm::startAnalysis()
{
    logState(ANALYSIS_CBC, "entry");
    TubeImageWork::useStoredFrame(*oxel, QStringLiteral("analysis.useTubeImage"), QStringLiteral("analysis.tubeImage"),
                                  QStringLiteral("tubeAnalysis.raw"), image);
    TubeImageWork::startAnalysis(*oxel, image.get(), planePool, nullptr, analysis, analysisTask);
    // The stopwatch times the count from its start. evaluate logs the time only when no skew error
    // is active.
    stopwatch.start();
}

void AnalysisFsm::evaluate(int& exitCode)
{
    OxelResultSet& results = oxel->sampleData.cbcResults;
    // A set without a skew error in its catalogue is logged and then finished like an unskewed
    // one.
    const OxelError* skew = results.getError(OxelResultSet::SKEW_ERROR);
    if (!skew) {
        LOG_CON(LogLevel::TRACE, QStringLiteral("ERROR DOES NOT EXIST!!!"));
    } else if (skew->active()) {
        // With the default maxRepositions of 2: the first skew makes the count 1, so the machine
        // retries and shows window 1. The second makes it 2, so it closes that window and shows
        // window 2. The third makes it 3, which exceeds 2, so it closes the window, emits 605 and
        // finishes.
        ++repositionCount;
        if (repositionCount <= maxRepositions) {
            state = TRY_AGAIN;
            if (repositionCount > 1)
                oxel->lcd->close_lcdwin();
            oxel->lcd->display_REPOSITION_win(repositionCount);
            oxel->lcd->update();
            releaseAnalysis();
            releaseImage();
            return;
        }
        // Still skewed after the repositions: the run goes on to its results with the skew error
        // kept in the record, so that they are shown, stored and printed as not reportable.
        if (repositionCount > 1) {
            oxel->lcd->close_lcdwin();
            oxel->lcd->update();
        }
        emit fault(e_fault(605), LOC_FULL);
        finish(exitCode);
        return;
    }
    // After at least one reposition that ended unskewed, the last reposition window is still open
    // and is closed here.
    if (repositionCount > 0) {
        oxel->lcd->close_lcdwin();
        oxel->lcd->update();
    }
    logState(ANALYSIS_CBC, "exit");
    LOG_CON_FILE(LogLevel::INFO, QStringLiteral("Tube analysis time = %1 seconds.").arg(stopwatch.elapsed() / 1000.0));
    // A count that found no tube is recorded as TUBE_THROWN, which is terminal in the catalogue
    // and forces no result's validity.
    if (analysisTask->result() == FullAnalysis::NO_TUBE)
        results.setError(OxelResultSet::TUBE_THROWN);
    finish(exitCode);
}

void AnalysisFsm::finish(int& exitCode)
{
    // The analysis resets the result set, which wipes the failed label check's error; set again
    // after the count, it must also reach the results the count locked.
    const SampleData& sample = oxel->sampleData;
    // A failure in any one of the three label checks is enough to mark the set.
    if (!sample.eqc1Passed || !sample.eqc2Passed || !sample.eqc3Passed)
        oxel->sampleData.cbcResults.setErrorAfterCount(OxelResultSet::EQC_FAILURE);
    releaseAnalysis();
    releaseImage();
    // A normal finish and one that ran out of repositions both end with ANALYSIS_CBC; only fault
    // 605 tells them apart.
    exitCode = ANALYSIS_CBC;
    result = FSM_DONE;
}

void AnalysisFsm::releaseAnalysis()
{
    // This delegates to TubeImageWork, which is given the task, the analysis and the plane pool
    // together.
    TubeImageWork::releaseAnalysis(analysisTask, analysis, planePool);
}

void AnalysisFsm::releaseImage()
{
    // The camera is passed along with the frame, so releasing the image can also involve the
    // camera.
    TubeImageWork::releaseImage(image, oxel->camera);
}
