// The image acquisition machine: one camera image at a rotor position, saved as a raw file.
#include "fsm/AcquireImageFsm.h"

#include "Log.h"
#include "Oxel.h"
#include "ifinder/ImageEnvironment.h"
#include "ifinder/RawImage.h"
#include "machine/OxelCamera.h"
#include "machine/OxelLamp.h"
#include "machine/OxelTempSense.h"
#include "machine/motor/Motor.h"
#include "platform/Platform.h"

// The frame is only pointed to. The caller keeps ownership and must keep it alive while the camera
// runs.
AcquireImageFsm::AcquireImageFsm(Oxel* oxel, int position_, int theType, RawImage* image, int lampIntensity_,
                                 QString fileName_)
    : FsmBase(oxel, nullptr), position(position_), imageType(theType), rawImage(image),
      lampIntensity(lampIntensity_), fileName(std::move(fileName_))
{
    LOG_TRACE_BEGIN();
    setObjectName(QStringLiteral("AcquireImageFsm"));
    LOG_CON_FILE(LogLevel::INFO, QStringLiteral("theType = %1").arg(imageType));
    LOG_CON(LogLevel::INFO, QStringLiteral("AcquireImageFsm::AcquireImageFsm  instance = %1").arg(quintptr(this), 0, 16));
    LOG_TRACE_END();
}

AcquireImageFsm::~AcquireImageFsm()
{
    LOG_TRACE_BEGIN();
    LOG_TRACE_END();
}

void AcquireImageFsm::init()
{
    LOG_TRACE_BEGIN();
    check_DRAM_FreeMemory(LOC_FULL);
    // These maps are rebuilt on each init. An image type outside these four gets an empty name in
    // the log messages.
    imageTypeName = {
        {POST_CAL_IMAGE, QStringLiteral("POST Calibration Image")},
        {TUBE_CHECK_IMAGE, QStringLiteral("Tube Check Image")},
        {CAL_PREPROCESS_IMAGE, QStringLiteral("Calibration preprocess Image")},
        {TUBE_ANALYSIS_IMAGE, QStringLiteral("Tube Analysis Image")},
    };
    imageSaveFault = {
        {POST_CAL_IMAGE, e_fault(510)},
        {TUBE_CHECK_IMAGE, e_fault(511)},
        {CAL_PREPROCESS_IMAGE, e_fault(512)},
        {TUBE_ANALYSIS_IMAGE, e_fault(513)},
    };
    // prevState 0 matches no state, so the first tick counts as TEMPERATURE's entry.
    state = TEMPERATURE;
    prevState = 0;
    ImageEnvironment* environment = rawImage->getEnvironment();
    // Resetting first clears the previous frame's stamps. The date is then set here and the
    // temperatures on the first tick.
    environment->reset();
    // The machine's start, not the exposure, dates the image.
    environment->dateText = Platform::currentDateTime().toString(QStringLiteral("yyMMddhhmmss"));
    LOG_TRACE_END();
}

double AcquireImageFsm::celsius(int fahrenheit)
{
    // The no-reading mark passes through unchanged. Any other reading becomes (F - 32) × 5/9, so
    // 212 gives 180 × 0.5556 = 100.0.
    if (fahrenheit == OxelTempSense::NO_READING)
        return double(OxelTempSense::NO_READING);
    return (fahrenheit - 32) * 0.5555555555555556;
}

void AcquireImageFsm::logState(const char* name, const char* when)
{
    LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("%1: on %2").arg(QLatin1String(name), QLatin1String(when)));
}

FsmBase::e_fsm_result AcquireImageFsm::fsm(e_msg, int& exitCode)
{
    result = FSM_RUNNING;
    onEntry = state != prevState;
    prevState = state;
    Motor* motor = oxel->motor;
    OxelCamera* camera = oxel->camera;
    switch (state) {
    case TEMPERATURE:
        logState("TEMPERATURE", "entry");
        // TEMPERATURE does not wait; POSITION is entered on the next tick.
        stampTemperatures();
        state = POSITION;
        break;
    case POSITION:
        if (onEntry) {
            logState("POSITION", "entry");
            // The move is sent once on entry, with a hold of TAKE_IMAGE_HOLD_TIME (20) seconds.
            motor->command(Motor::GoToPosition, position, TAKE_IMAGE_HOLD_TIME);
        }
        // The door result is not used: with a lid open the machine keeps waiting for the move.
        isChamberDoorClosed(true);
        if (motor->commandComplete(Motor::GoToPosition)) {
            logState("POSITION", "exit");
            state = ACQUIRE_IMAGE;
        }
        break;
    case ACQUIRE_IMAGE:
        if (onEntry)
            acquireImage();
        isChamberDoorClosed(true);
        // Completion is tested before abort, and the lamp goes off on both paths.
        if (camera->imageAcquisitionComplete()) {
            logState("ACQUIRE_IMAGE", "exit");
            oxel->lamp->off();
            state = SAVE_IMAGE;
        } else if (camera->imageAcquisitionAborted()) {
            LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("IMAGE ACQUISITION ABORTED"));
            logState("ACQUIRE_IMAGE", "exit");
            oxel->lamp->off();
            state = ABORT;
        }
        break;
    case SAVE_IMAGE:
        if (onEntry) {
            logState("SAVE_IMAGE", "entry");
            check_DRAM_FreeMemory(LOC_FULL);
        }
        saveImage(exitCode);
        break;
    case ABORT:
        logState("ABORT", "entry");
        exitCode = ABORT;
        result = FSM_DONE;
        logState("ABORT", "exit");
        break;
    default:
        LOG_CON_FILE(LogLevel::ERROR, QStringLiteral("STATE FAULT: Bad state = %1").arg(state));
        // result stays FSM_RUNNING here, so a bad state emits fault 809 again on every tick.
        emit fault(e_fault(809), LOC_FULL);
        break;
    }
    return result;
}

void AcquireImageFsm::stampTemperatures()
{
    ImageEnvironment* environment = rawImage->getEnvironment();
    environment->intakeCTemp = celsius(oxel->tempSense->intake.load());
    environment->exhaustCTemp = celsius(oxel->tempSense->exhaust.load());
}

void AcquireImageFsm::acquireImage()
{
    logState("ACQUIRE_IMAGE", "entry");
    check_DRAM_FreeMemory(LOC_FULL);
    oxel->lamp->on(lampIntensity);
    LOG_CON(LogLevel::ALL, QStringLiteral("HERE %1").arg(QStringLiteral("lampIntensity = %1").arg(lampIntensity)));
    oxel->camera->acquireImage(fileName, rawImage, imageType, true);
}

void AcquireImageFsm::saveImage(int& exitCode)
{
    OxelCamera* camera = oxel->camera;
    // Read first: once the run has ended, the flags read after it are final.
    const bool runEnded = !camera->isRunning();
    if (camera->imageSaveComplete()) {
        logState("SAVE_IMAGE", "exit");
        if (!camera->imageSaveSuccessful()) {
            LOG_CON_FILE(LogLevel::ERROR, QStringLiteral("Saving %1 Failed").arg(imageTypeName.value(imageType)));
            emit fault(imageSaveFault.value(imageType), LOC_FULL);
        }
        // Exit 4 means only that the save finished. A failed save ends the same way, with the
        // type's fault emitted beside it.
        exitCode = SAVE_IMAGE;
        result = FSM_DONE;
        return;
    }
    // The camera can end its run after the exposure without a saved file: aborted during the
    // transfer, a bit-sum error, or a transfer that could not start (no flag at all). Waiting
    // for the save would then last for ever.
    if (camera->imageAcquisitionAborted()) {
        LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("IMAGE ACQUISITION ABORTED"));
    } else if (runEnded) {
        LOG_CON_FILE(LogLevel::ERROR, QStringLiteral("Camera run ended without saving the %1").arg(imageTypeName.value(imageType)));
    } else {
        // The run is still going, so the machine keeps waiting for the save.
        return;
    }
    logState("SAVE_IMAGE", "exit");
    // ABORT reports exit code 6 on the next tick.
    state = ABORT;
}
