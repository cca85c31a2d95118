// The tube check machine: what stands in the rotor before anything is spun.
#include "fsm/TubeCheckFsm.h"

#include "Log.h"
#include "Oxel.h"
#include "fsm/AcquireImageFsm.h"
#include "fsm/TubeImageWork.h"
#include "ifinder/FullAnalysis.h"
#include "ifinder/RawImage.h"
#include "machine/OxelCamera.h"
#include "machine/SystemInfo.h"
#include "machine/config/Config.h"
#include "machine/lcd/OxelLcd.h"
#include "machine/motor/Motor.h"
#include "oxeldata/MachineData.h"
#include "platform/PathRoot.h"
#include "printer/OxelPrinter.h"

#include <cmath>

// One run record for the class, shared by every instance and handed to each analysis start in
// startAnalysis.
TubeCheckFsm::AnalysisRun TubeCheckFsm::analysisRun;

TubeCheckFsm::TubeCheckFsm(Oxel* oxel) : FsmBase(oxel, nullptr), planePool(oxel->planePool)
{
    LOG_TRACE_BEGIN();
    setObjectName(QStringLiteral("TubeCheckFsm"));
    LOG_TRACE_END();
}

TubeCheckFsm::~TubeCheckFsm()
{
    LOG_TRACE_BEGIN();
    check_DRAM_FreeMemory(LOC_FULL);
    // Torn down with its parent, the machine may leave a worker analysing or the camera filling
    // the frame.
    releaseAnalysis();
    releaseImage();
    check_DRAM_FreeMemory(LOC_FULL);
    LOG_TRACE_END();
}

int TubeCheckFsm::stepToward(int lower, int upper, double green, double divisor)
{
    const double step = (0.5 * (upper + lower) - green) / divisor;
    return int(step < 0 ? std::floor(step) : std::ceil(step));
}

void TubeCheckFsm::init()
{
    check_DRAM_FreeMemory(LOC_FULL);
    Config* config = oxel->config;
    lightIntensity = config->integerValue(QStringLiteral("camera.tubeImage.lightIntensity"), 60);
    tubeCheckBypass = config->booleanValue(QStringLiteral("fsm.sample.tubeCheckBypass"), false);
    forceCycle = config->booleanValue(QStringLiteral("fsm.sample.forceCycle"), false);
    analysisBypass = config->booleanValue(QStringLiteral("fsm.analysis.bypass"), false);
    // Reset per check so the first auto-calibration pass starts the printout once; retries within
    // the check do not start it again.
    printoutPending = true;
    lampUpper = int(config->doubleValue(QStringLiteral("ryx.lumogen.lamp.upper"), DEFAULT_LUMOGEN_LAMP_UPPER));
    lampLower = int(config->doubleValue(QStringLiteral("ryx.lumogen.lamp.lower"), DEFAULT_LUMOGEN_LAMP_LOWER));
    shutterUpper = int(config->doubleValue(QStringLiteral("ryx.lumogen.shutter.upper"), DEFAULT_LUMOGEN_SHUTTER_UPPER));
    shutterLower = int(config->doubleValue(QStringLiteral("ryx.lumogen.shutter.lower"), DEFAULT_LUMOGEN_SHUTTER_LOWER));
    maxRepositions = config->integerValue(QStringLiteral("err.tubeCheck.repositions"), 2);

    // Equal or inverted lamp bounds fall back to the defaults. The shutter window must be
    // non-empty and lie inside the lamp window: with lamp 100..140, a shutter of 90..130 falls
    // back to its defaults.
    if (lampUpper <= lampLower) {
        lampLower = DEFAULT_LUMOGEN_LAMP_LOWER;
        lampUpper = DEFAULT_LUMOGEN_LAMP_UPPER;
    }
    if (shutterUpper <= shutterLower || shutterUpper > lampUpper || shutterLower < lampLower) {
        shutterLower = DEFAULT_LUMOGEN_SHUTTER_LOWER;
        shutterUpper = DEFAULT_LUMOGEN_SHUTTER_UPPER;
    }

    releaseImage();
    releaseAnalysis();
    // The reposition limit counts within one check only.
    repositionCount = 0;
    imageSuffix = QStringLiteral("_tubecheck");
    imageFileName = Oxel::IMAGE_STORAGE_PATH + QStringLiteral("tubecheck.raw");

    oxel->lcd->display_CHECKING_SAMPLE_win();
    oxel->lcd->update();
    // 100 matches no state, so the first tick is an entry and starts the image.
    prevState = 100;
    state = TUBE_CHECK_ACQUIRE_IMAGE;
}

void TubeCheckFsm::logState(int which, const char* when)
{
    static const QMap<int, QString> names = {
        {TUBE_CHECK_ACQUIRE_IMAGE, QStringLiteral("TUBE_CHECK_ACQUIRE_IMAGE")},
        {TUBE_CHECK_WRITE_IMAGE, QStringLiteral("TUBE_CHECK_WRITE_IMAGE")},
        {TUBE_CHECK_ANALYZE, QStringLiteral("TUBE_CHECK_ANALYZE")},
        {TRY_AGAIN, QStringLiteral("TRY_AGAIN")},
        {ABORT, QStringLiteral("ABORT")},
    };
    LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("%1: on %2").arg(names.value(which), QLatin1String(when)));
}

FsmBase::e_fsm_result TubeCheckFsm::fsm(e_msg msg, int& exitCode)
{
    result = FSM_RUNNING;
    onEntry = state != prevState;
    prevState = state;
    // Checked on every tick before the state switch: with the bypass set, the machine ends on its
    // first tick with exit code SPIN and takes no image.
    if (tubeCheckBypass) {
        LOG_FILE(LogLevel::TRACE, QStringLiteral("tube_check_bypass: Leave TubeCheckFsm - goto MIX"));
        finish(FullAnalysis::SPIN, exitCode);
        return result;
    }
    switch (state) {
    case TUBE_CHECK_ACQUIRE_IMAGE:
        if (onEntry)
            startImage();
        // The map set in startImage pairs the child's SAVE_IMAGE with TUBE_CHECK_WRITE_IMAGE and
        // its ABORT with ABORT.
        state = doChildFsm(msg, state, acquireFsm);
        break;
    case TUBE_CHECK_WRITE_IMAGE:
        // Writes nothing itself; the copies go out later in classify, under the suffix the outcome
        // picks.
        if (onEntry) {
            logState(state, "entry");
            state = TUBE_CHECK_ANALYZE_BYPASS;
            logState(TUBE_CHECK_WRITE_IMAGE, "exit");
        }
        break;
    case TUBE_CHECK_ANALYZE_BYPASS:
        if (!analysisBypass) {
            state = TUBE_CHECK_ANALYZE;
            break;
        }
        LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("TUBE_CHECK_ANALYZE_BYPASS: Bypassing "));
        oxel->lcd->close_lcdwin();
        // With the analysis bypassed, forceCycle still sends the tube to the spin; otherwise the
        // exit code is ANALYSIS_BYPASSED.
        if (forceCycle) {
            LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("TUBE_CHECK_ANALYZE_BYPASS: Forcing centrifagation "));
            finish(FullAnalysis::SPIN, exitCode);
        } else {
            LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("TUBE_CHECK_ANALYZE_BYPASS: state = %1").arg(state));
            finish(ANALYSIS_BYPASSED, exitCode);
        }
        break;
    case TUBE_CHECK_ANALYZE:
        // The analysis starts once on entry and is polled each tick; the outcome is read only once
        // the task has finished.
        if (onEntry)
            startAnalysis();
        if (analysisTask->isFinished())
            classify(exitCode);
        break;
    case TRY_AGAIN:
        if (onEntry) {
            logState(state, "entry");
            releaseImage();
            releaseAnalysis();
            // Frame and analysis are released first, then the rotor is re-indexed; once the move
            // completes, the return to TUBE_CHECK_ACQUIRE_IMAGE is an entry and takes a new image.
            oxel->motor->command(Motor::CaptureIndex, 0, 0);
        }
        if (oxel->motor->commandComplete(Motor::CaptureIndex))
            state = TUBE_CHECK_ACQUIRE_IMAGE;
        break;
    case ABORT:
        logState(state, "entry");
        // An aborted image ends the machine in one tick with IMAGE_ABORTED.
        finish(IMAGE_ABORTED, exitCode);
        logState(ABORT, "exit");
        break;
    default:
        LOG_CON_FILE(LogLevel::ERROR, QStringLiteral("STATE FAULT: Bad state = %1").arg(state));
        emit fault(e_fault(814), LOC_FULL);
        break;
    }
    return result;
}

void TubeCheckFsm::startImage()
{
    logState(TUBE_CHECK_ACQUIRE_IMAGE, "entry");
    transitionMap = std::make_unique<QMap<int, int>>(QMap<int, int>{
        {AcquireImageFsm::SAVE_IMAGE, TUBE_CHECK_WRITE_IMAGE}, {AcquireImageFsm::ABORT, ABORT}});
    releaseImage();
    const ImageRect& window = oxel->machineData->tubeRect;
    // Sized to the tube window from the machine data; the previous frame was released just before.
    image = std::make_unique<RawImage>(window.width, window.height, window.firstRow, window.firstCol,
                                       oxel->sampleData.imgEnvironment);
    // Takes the current lightIntensity, which handleReferenceTube moves between attempts.
    acquireFsm = new AcquireImageFsm(oxel, oxel->machineData->tube, TUBE_CHECK_IMAGE, image.get(), lightIntensity,
                                     PathRoot::map(imageFileName));
}

void TubeCheckFsm::startAnalysis()
{
    logState(TUBE_CHECK_ANALYZE, "entry");
    check_DRAM_FreeMemory(LOC_FULL);
    TubeImageWork::useStoredFrame(*oxel, QStringLiteral("tubeChk.useTubeImage"), QStringLiteral("tubeChk.tubeImage"),
                                  QStringLiteral("tubeCheck.raw"), image);
    oxel->sampleData.imgEnvironment.numberText = oxel->systemInfo->serialNumber;
    TubeImageWork::startAnalysis(*oxel, image.get(), planePool, analysisRun, analysis, analysisTask);
}

void TubeCheckFsm::classify(int& exitCode)
{
    logState(TUBE_CHECK_ANALYZE, "exit");
    oxel->lcd->close_lcdwin();
    // forceCycle overrides any outcome: the tube goes to the spin and no copies of the image are
    // written.
    if (forceCycle) {
        finish(FullAnalysis::SPIN, exitCode);
        return;
    }
    const int outcome = analysisTask->result();
    LOG_FILE(LogLevel::TRACE, QStringLiteral("TUBE_CHECK_ANALYZE: Future result: %1").arg(outcome));
    const auto note = [](const char* text) { LOG_FILE(LogLevel::TRACE, QLatin1String(text)); };
    // Cleared only by handleReferenceTube, which returns false when the lamp can go no lower;
    // every other outcome, retries included, writes the copies.
    bool copies = true;
    switch (outcome) {
    case FullAnalysis::NO_ERROR:
    case FullAnalysis::REPORTABLE:
        note(outcome == FullAnalysis::NO_ERROR ? "TUBE_CHECK_ANALYZE: NO_ERROR - PRESPUN"
                                               : "TUBE_CHECK_ANALYZE: REPORTABLE ERROR - PRESPUN");
        // Set before the skew check, so a skewed prespun tube's copies also carry _prespun.
        imageSuffix = QStringLiteral("_prespun");
        if (!repositionIfSkewed(exitCode)) {
            // Marked as spun only when the tube is not sent back for repositioning.
            oxel->sampleData.imgEnvironment.previouslySpun = true;
            finish(outcome, exitCode);
        }
        break;
    case FullAnalysis::LUMOGEN:
        note("TUBE_CHECK_ANALYZE: LUMOGEN");
        if (!repositionIfSkewed(exitCode)) {
            // Set only when the tube is not skewed; a skewed reference tube is copied under the
            // suffix already set, such as _tubecheck from init.
            imageSuffix = QStringLiteral("_lumogen");
            copies = handleReferenceTube(exitCode);
        }
        break;
    case FullAnalysis::CALROD:
        note("TUBE_CHECK_ANALYZE: CALROD");
        imageSuffix = QStringLiteral("_calrod");
        // A calibration rod is not checked for skew.
        handleCalRod(exitCode);
        break;
    case FullAnalysis::SYNTHETIC:
        note("TUBE_CHECK_ANALYZE: SYNTHETIC");
        imageSuffix = QStringLiteral("_synthetic");
        if (!repositionIfSkewed(exitCode))
            finish(outcome, exitCode);
        break;
    case FullAnalysis::SPIN:
        note("TUBE_CHECK_ANALYZE: SPIN");
        imageSuffix = QStringLiteral("_unspun");
        finish(outcome, exitCode);
        break;
    case FullAnalysis::ERROR:
        note("TUBE_CHECK_ANALYZE: ERROR");
        finish(outcome, exitCode);
        break;
    case FullAnalysis::NO_TUBE:
        note("TUBE_CHECK_ANALYZE: NO_TUBE");
        imageSuffix = QStringLiteral("_noTube");
        finish(outcome, exitCode);
        break;
    case FullAnalysis::BAD_CAP:
        note("TUBE_CHECK_ANALYZE: BAD_CAP - UNSPUN");
        imageSuffix = QStringLiteral("_badcap");
        finish(outcome, exitCode);
        break;
    default:
        LOG_FILE(LogLevel::TRACE, QStringLiteral("Undefined STATE: value = %1").arg(state));
        emit fault(e_fault(814), LOC_FULL);
        break;
    }
    if (copies)
        writeCopies();
}

bool TubeCheckFsm::repositionIfSkewed(int& exitCode)
{
    // A missing skew error, like an inactive one, counts as not skewed and lets the caller finish.
    const OxelError* skew = oxel->sampleData.cbcResults.getError(OxelResultSet::SKEW_ERROR);
    if (!skew) {
        DPRINTF(LogLevel::DEBUG, "ERROR DOES NOT EXIST!!!\n");
        return false;
    }
    if (!skew->active())
        return false;
    ++repositionCount;
    // With the default limit of 2, the first two skewed results retry and the third ends the
    // machine with STILL_SKEWED.
    if (repositionCount > maxRepositions) {
        finish(STILL_SKEWED, exitCode);
        return true;
    }
    oxel->lcd->display_REPOSITION_win(repositionCount);
    oxel->lcd->update();
    state = TRY_AGAIN;
    return true;
}

bool TubeCheckFsm::handleReferenceTube(int& exitCode)
{
    OxelPrinter* printer = oxel->printer;
    // The analysis stores the patch with every reference tube it reports; without one there is
    // no reading, which fails the check rather than reading a patch that is not there.
    const Patch* patch = analysis->getPatch(Patch::LUMOGEN);
    // Without auto-calibration there is one pass: the readings are printed, the check passes when
    // green lies strictly inside the shutter window, and the machine ends with LUMOGEN whether it
    // passed or not.
    if (!oxel->calibrationAuto) {
        DPRINTF(LogLevel::DEBUG, "Not Auto-Calibrating\n");
        printer->startLumogenPrintout();
        bool passed = false;
        if (patch) {
            printer->printLumogenData(patch->getMeanR(), patch->getMeanG(), patch->getMeanB());
            passed = shutterLower < patch->getMeanG() && patch->getMeanG() < shutterUpper;
        }
        printer->endLumogenPrintout(passed);
        finish(FullAnalysis::LUMOGEN, exitCode);
        return true;
    }

    DPRINTF(LogLevel::DEBUG, "Auto-Calibrating\n");
    // Across lamp and shutter retries the printout is started once and ended once, when the check
    // passes or fails.
    if (printoutPending) {
        DPRINTF(LogLevel::DEBUG, "Starting the Lumogen Printout\n");
        printer->startLumogenPrintout();
        printoutPending = false;
    }
    if (!patch) {
        printer->endLumogenPrintout(false);
        finish(FullAnalysis::ERROR, exitCode);
        return true;
    }
    const double green = patch->getMeanG();
    printer->printLumogenData(patch->getMeanR(), green, patch->getMeanB());
    DPRINTF(LogLevel::DEBUG, "Tube Intensity: %d\n", lightIntensity);
    DPRINTF(LogLevel::DEBUG, "Patch Location: %p\n", static_cast<const void*>(patch));

    // The lamp window is checked first. Example: lamp 100..140, green 150: (120 - 150) / 60 = -0.5
    // rounds to -1, so intensity 60 becomes 59 and the tube is imaged again.
    if (green < lampLower || green > lampUpper) {
        DPRINTF(LogLevel::DEBUG, "Lumogen Failed Lamp\n");
        lightIntensity += stepToward(lampLower, lampUpper, green, 60.0);
        DPRINTF(LogLevel::DEBUG, "New Lamp Intensity: %d\n", lightIntensity);
        releaseAnalysis();
        // The state was TUBE_CHECK_ANALYZE, so the next tick is an entry and startImage builds a
        // new frame with the new intensity.
        state = TUBE_CHECK_ACQUIRE_IMAGE;
        // At 39 or below the calibration halts with ERROR, and the false return keeps classify
        // from writing copies.
        if (lightIntensity > 39)
            return true;
        DPRINTF(LogLevel::DEBUG, "Intensity too low: halting\n");
        printer->endLumogenPrintout(false);
        finish(FullAnalysis::ERROR, exitCode);
        return false;
    }
    DPRINTF(LogLevel::DEBUG, "Lumogen Passed Lamp\n");

    OxelCamera* camera = oxel->camera;
    if (green < shutterLower || green > shutterUpper) {
        DPRINTF(LogLevel::DEBUG, "Lumogen failed shutter\n");
        DPRINTF(LogLevel::DEBUG, "Getting width\n");
        const int width = camera->getTubeShutterWidth();
        DPRINTF(LogLevel::DEBUG, "Got width to be: %d\n", width);
        // A finer step than the lamp's: shutter 110..130, green 105 gives (120 - 105) / 5 = 3, so
        // the width grows by 3.
        const int step = stepToward(shutterLower, shutterUpper, green, 5.0);
        DPRINTF(LogLevel::DEBUG, "Shutter delta: %f\n", double(step));
        DPRINTF(LogLevel::DEBUG, "New Shutter: %d\n", width + step);
        camera->setTubeShutterWidth(width + step);
        releaseAnalysis();
        state = TUBE_CHECK_ACQUIRE_IMAGE;
        return true;
    }
    DPRINTF(LogLevel::DEBUG, "Lumogen Passed Shutter\n");
    // Both windows passed: the intensity is saved for tube and calibration images, and the shutter
    // width as its lower width.
    printer->endLumogenPrintout(true);
    Config* config = oxel->config;
    config->setIntegerValue(QStringLiteral("camera.tubeImage.lightIntensity"), lightIntensity);
    config->setIntegerValue(QStringLiteral("camera.calImage.lightIntensity"), lightIntensity);
    config->setIntegerValue(QStringLiteral("camera.tube.shutter.widthLower"), camera->getTubeShutterWidth());
    finish(FullAnalysis::LUMOGEN, exitCode);
    return true;
}

void TubeCheckFsm::handleCalRod(int& exitCode)
{
    const double ppm = analysis->getCalRodPPM();
    oxel->printer->printCalRodData(ppm, analysis->angleSkew());
    if (oxel->calibrationAuto)
        oxel->config->setDoubleValue(QStringLiteral("camera.tube.ppm"), ppm);
    finish(FullAnalysis::CALROD, exitCode);
}

void TubeCheckFsm::writeCopies()
{
    Config* config = oxel->config;
    // Each configured USB location gets a copy named with the outcome's suffix and .raw.
    if (config->booleanValue(QStringLiteral("camera.usb.internal"), false))
        writeImage(Oxel::INTERNAL_USB_PATH, imageSuffix + QStringLiteral(".raw"));
    if (config->booleanValue(QStringLiteral("camera.usb.external"), false))
        writeImage(Oxel::EXTERNAL_USB_PATH, imageSuffix + QStringLiteral(".raw"));
}

void TubeCheckFsm::writeImage(const QString& dir, const QString& suffix)
{
    LOG_TRACE_BEGIN();
    image->writeFile(PathRoot::map(TubeImageWork::copyName(*oxel, dir, suffix)));
    LOG_TRACE_END();
}

void TubeCheckFsm::finish(int code, int& exitCode)
{
    // Only records the result; the caller's fsm returns FSM_DONE on this tick.
    exitCode = code;
    result = FSM_DONE;
}

void TubeCheckFsm::releaseAnalysis()
{
    TubeImageWork::releaseAnalysis(analysisTask, analysis, planePool);
}

void TubeCheckFsm::releaseImage()
{
    TubeImageWork::releaseImage(image, oxel->camera);
}
