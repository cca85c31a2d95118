// The calibration-label check machine: images the label, analyses it, repositions when needed.
#include "fsm/CalFsm.h"

#include "Log.h"
#include "Oxel.h"
#include "fsm/AcquireImageFsm.h"
#include "fsm/BurnInFsm.h"
#include "fsm/DeferredRelease.h"
#include "ifinder/ImageEnvironment.h"
#include "ifinder/RawImage.h"
#include "machine/SystemInfo.h"
#include "machine/config/Config.h"
#include "machine/lcd/OxelLcd.h"
#include "machine/motor/Motor.h"
#include "oxeldata/MachineData.h"
#include "oxeldata/TubeScaleSetting.h"
#include "platform/PathRoot.h"
#include "platform/Platform.h"

#include <QRegularExpression>

#include <cstdlib>

struct CalFsm::LabelAnalysis {
    // Members are initialised in declaration order, so found and preset hold their copies before
    // fullCal is built on them; fullCal must stay declared after both.
    LabelAnalysis(RawImage* frame, const Cal& current, const Cal& presetRecord, bool forcePass)
        : found(current), preset(presetRecord), fullCal(frame, found, preset, double(Oxel::DEFAULT_PPM), forcePass)
    {
    }
    // Filled by the worker, starting from the caller's cleared record; evaluate copies it back
    // into calRecord.
    Cal found;
    // A copy, so the worker never reads presetCal, which goes with the machine.
    Cal preset;
    FullCal fullCal;
};

CalFsm::CalFsm(Oxel* oxel, Cal& cal, int imageType_, QString fileName_)
    : FsmBase(oxel, nullptr), imageType(imageType_), fileName(std::move(fileName_)), calRecord(cal),
      imageEnvironment(std::make_unique<ImageEnvironment>())
{
    LOG_TRACE_BEGIN();
    setObjectName(QStringLiteral("CalFsm"));
    LOG_TRACE_END();
}

CalFsm::~CalFsm()
{
    LOG_TRACE_BEGIN();
    // A worker may still analyse, or the camera still fill or save the frame, when a fault
    // handling tears the machine down.
    DeferredRelease::shared().release(DeferredRelease::Holding()
                                          .afterTask(std::move(analysisTask))
                                          .afterCamera(oxel->camera)
                                          .own(std::move(analysis))
                                          .own(std::move(rawImage))
                                          .own(std::move(imageEnvironment)));
    LOG_TRACE_END();
}

// Examples: " 12.5mm" gives 12.5, "-.5e2" gives -50, "1e" gives 1 since an exponent needs a digit,
// and "abc" gives 0.0. The static pattern is compiled once and shared by every call.
double CalFsm::leadingNumber(const QString& text)
{
    static const QRegularExpression number(
        QStringLiteral("^\\s*([+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?)"));
    const QRegularExpressionMatch match = number.match(text);
    return match.hasMatch() ? match.captured(1).toDouble() : 0.0;
}

// Empty parts are kept, so each value stays at its comma position: "1.5,3,,x" gives 0.0, 1.5, 3.0,
// 0.0, 0.0, then -1.0 for the rest. An empty or non-numeric part reads as 0.0, and only parts past
// the end read as -1.0.
void CalFsm::presetLevel(const QString& widths, CalInterfaces& level)
{
    // The label analysis compares the distances of neighbouring positions, so the widths, all
    // measured from I1, follow an I1 of 0.
    const QStringList parts = widths.split(QLatin1Char(','), Qt::KeepEmptyParts);
    level.init();
    level.positions[0] = 0.0f;
    for (int i = 0; i < CalInterfaces::NUM_INTERFACES - 1; ++i)
        level.positions[i + 1] = i < parts.size() ? float(leadingNumber(parts[i])) : -1.0f;
}

// Runs at each start, rereading the settings and rebuilding the preset positions, so changed
// widths take effect at the next run.
void CalFsm::init()
{
    LOG_TRACE_BEGIN();
    check_DRAM_FreeMemory(LOC_FULL);
    Config* config = oxel->config;
    lampIntensity = config->integerValue(QStringLiteral("camera.calImage.lightIntensity"), 60);
    analysisBypass = config->booleanValue(QStringLiteral("fsm.analysis.bypass"), false);
    maxRepositions = config->integerValue(QStringLiteral("err.label.repositions"), 2);
    labelTolerance = config->integerValue(QStringLiteral("err.label.tolerance"), 4);

    imageEnvironment->numberText = oxel->systemInfo->serialNumber;
    imageEnvironment->dateText = Platform::currentDateTime().toString(QStringLiteral("yyMMddhhmmss"));
    imageEnvironment->ppm = tubeScaleSetting(config);

    // An unset key gives NO_WIDTHS, which leaves I1 at 0.0 and every other position at -1.0.
    for (int k = 0; k < 3; ++k) {
        const QString widths = config->stringValue(QStringLiteral("label.level%1.widths").arg(k + 1), NO_WIDTHS);
        presetLevel(widths, FullCal::levelInterfaces(presetCal, FullCal::levels(k)));
    }

    // 100 is no state, so the first tick enters CAL_IMAGE_ACQUIRE and starts an image.
    prevState = 100;
    state = CAL_IMAGE_ACQUIRE;
    rawImage.reset();
    analysis.reset();
    // The reposition limit therefore counts per run.
    repositionCount = 0;
    LOG_TRACE_END();
}

void CalFsm::logState(int which, const char* when)
{
    static const QMap<int, QString> names = {
        {CAL_IMAGE_ACQUIRE, QStringLiteral("CAL_IMAGE_ACQUIRE")}, {CAL_ANALYZE, QStringLiteral("CAL_ANALYZE")},
        {CAL_DONE, QStringLiteral("CAL_DONE")},                   {CAL_REINITIALIZE, QStringLiteral("CAL_REINITIALIZE")},
        {ABORT, QStringLiteral("ABORT")},
    };
    LOG_CON_FILE(LogLevel::TRACE,
                 QStringLiteral("%1: on %2").arg(names.value(which, QString::number(which)), QLatin1String(when)));
}

// Called once per tick. A state's entry work runs only on its first tick, and the result stays
// FSM_RUNNING until CAL_DONE, ABORT or evaluate sets FSM_DONE.
FsmBase::e_fsm_result CalFsm::fsm(e_msg msg, int& exitCode)
{
    result = FSM_RUNNING;
    onEntry = state != prevState;
    prevState = state;
    // The bypass check is left within its one tick and goes unlogged.
    if (onEntry && state != CAL_BYPASS_CHECK && state >= CAL_IMAGE_ACQUIRE && state <= ABORT)
        logState(state, "entry");
    switch (state) {
    case CAL_IMAGE_ACQUIRE:
        // The transition map set in startImage picks the next state from the child's exit: a saved
        // image leads to the bypass check, an abort to ABORT.
        if (onEntry)
            startImage();
        state = doChildFsm(msg, state, childFsm);
        break;
    case CAL_BYPASS_CHECK:
        state = chkBypass(analysisBypass, CAL_DONE, CAL_ANALYZE);
        break;
    case CAL_ANALYZE:
        if (onEntry)
            startAnalysis();
        // Polled each tick with no time limit; evaluate runs once, after the worker has finished.
        if (analysisTask->isFinished())
            evaluate(exitCode);
        break;
    case CAL_DONE:
        exitCode = 1;
        result = FSM_DONE;
        break;
    case CAL_REINITIALIZE:
        if (onEntry)
            oxel->motor->command(Motor::CaptureIndex, 0, 0);
        if (oxel->motor->commandComplete(Motor::CaptureIndex))
            state = CAL_IMAGE_ACQUIRE;
        break;
    case ABORT:
        exitCode = ABORT;
        result = FSM_DONE;
        logState(ABORT, "exit");
        break;
    default:
        LOG_CON_FILE(LogLevel::ERROR, QStringLiteral("STATE FAULT: Bad state = %1").arg(state));
        emit fault(e_fault(810), LOC_FULL);
        break;
    }
    return result;
}

// Makes a fresh frame, sized to the label window, for each acquisition. The child gets a raw
// pointer to it, so rawImage must not be reset while the child runs.
void CalFsm::startImage()
{
    LOG_CON_FILE(LogLevel::INFO, QStringLiteral("type = %1").arg(imageType));
    transitionMap = std::make_unique<QMap<int, int>>(
        QMap<int, int>{{AcquireImageFsm::SAVE_IMAGE, CAL_BYPASS_CHECK}, {AcquireImageFsm::ABORT, ABORT}});
    const ImageRect& window = oxel->machineData->calRect;
    rawImage = std::make_unique<RawImage>(window.width, window.height, window.firstRow, window.firstCol,
                                          *imageEnvironment);
    childFsm = new AcquireImageFsm(oxel, oxel->machineData->calLabel, imageType, rawImage.get(), lampIntensity,
                                   fileName);
}

void CalFsm::startAnalysis()
{
    Config* config = oxel->config;
    // Cleared before LabelAnalysis copies it, so the worker starts from an empty record and the
    // caller holds an empty one until evaluate.
    calRecord.init();
    if (config->booleanValue(QStringLiteral("calLabel.useImage"), false)) {
        const QString file = config->stringValue(QStringLiteral("calLabel.image"), QStringLiteral("calLabel.raw"));
        LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("Using Cal Label image file: %1").arg(file));
        rawImage = std::make_unique<RawImage>(PathRoot::map(file), *imageEnvironment);
    }
    const bool forcePass = config->booleanValue(QStringLiteral("eqc.forceCalCheckPass"), false);
    // The worker fills a record of its own; the caller's receives it once the analysis is over.
    analysis = std::make_unique<LabelAnalysis>(rawImage.get(), calRecord, presetCal, forcePass);
    FullCal* fullCal = &analysis->fullCal;
    // Captures only the FullCal, so the worker uses nothing that the destructor does not hand on.
    analysisTask = std::make_unique<PoolTask<FullCal::e_cal_vals>>(runOnPool([fullCal] { return fullCal->analyze(); }));
}

// The correction and the result are read before analysis is reset, because the reset destroys the
// FullCal they come from.
void CalFsm::evaluate(int& exitCode)
{
    logState(CAL_ANALYZE, "exit");
    const int correction = analysis->fullCal.recommendedEncoderCorrection();
    DPRINTF(LogLevel::DEBUG, ": %i\n", correction);
    const FullCal::e_cal_vals outcome = analysisTask->result();
    calRecord = analysis->found;
    analysisTask.reset();
    analysis.reset();

    // With the defaults (tolerance 4, two repositions), a correction of 5 or -5 or a label not
    // found is a miss, while 4 passes. The first and second misses reposition and the third gives
    // exit 109, so at most three images are analysed.
    if (outcome == FullCal::LABEL_NOT_FOUND || std::abs(correction) > labelTolerance) {
        ++repositionCount;
        if (repositionCount > maxRepositions) {
            oxel->lcd->close_lcdwin();
            exitCode = REPOSITIONS_EXHAUSTED;
            result = FSM_DONE;
            return;
        }
        rawImage.reset();
        state = CAL_REINITIALIZE;
        // From the second miss on, the previous reposition window is still open and is closed
        // before the new one is shown.
        if (repositionCount > 1)
            oxel->lcd->close_lcdwin();
        oxel->lcd->display_REPOSITION_win(repositionCount);
        oxel->lcd->update();
        return;
    }
    if (oxel->burnIn)
        BurnInFsm::encoderCorrection = 0;
    if (repositionCount > 0) {
        oxel->lcd->close_lcdwin();
        oxel->lcd->update();
    }
    exitCode = outcome;
    result = FSM_DONE;
}
