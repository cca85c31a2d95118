// The label burn-in machine: learns the calibration label's band widths from a run of images.
#include "fsm/CalLabelBurnInFsm.h"

#include "Log.h"
#include "Oxel.h"
#include "fsm/AcquireImageFsm.h"
#include "fsm/BurnInFsm.h"
#include "fsm/DeferredRelease.h"
#include "ifinder/ImageEnvironment.h"
#include "ifinder/RawImage.h"
#include "machine/OxelActuator.h"
#include "machine/OxelLid.h"
#include "machine/config/Config.h"
#include "machine/lcd/OxelLcd.h"
#include "machine/motor/Motor.h"
#include "oxeldata/MachineData.h"
#include "platform/PathRoot.h"
#include "printer/OxelPrinter.h"

struct CalLabelBurnInFsm::LabelAnalysis {
    // The label is measured, not judged: the record is its own reference and every level passes.
    explicit LabelAnalysis(RawImage* frame) : fullCal(frame, found, found, double(Oxel::DEFAULT_PPM), true) {}
    // Declared before fullCal, so it is constructed before fullCal takes it as both the current
    // and the preset record; collect copies it into cal.
    Cal found;
    FullCal fullCal;
};

// Every image is saved to the same cal.raw in image storage, so each one overwrites the last; the
// numbered copies come from writeCopies.
CalLabelBurnInFsm::CalLabelBurnInFsm(Oxel* oxel)
    : FsmBase(oxel, nullptr), imageEnv(std::make_unique<ImageEnvironment>()),
      imageFile(Oxel::IMAGE_STORAGE_PATH + QStringLiteral("cal.raw"))
{
    LOG_TRACE_BEGIN();
    setObjectName(QStringLiteral("CalLabelBurnInFsm"));
    LOG_TRACE_END();
}

CalLabelBurnInFsm::~CalLabelBurnInFsm()
{
    LOG_TRACE_BEGIN();
    // Ended early (lid, fault handling), the machine may leave a worker analysing or the camera
    // filling or saving the frame.
    DeferredRelease::shared().release(DeferredRelease::Holding()
                                          .afterTask(std::move(analysisTask))
                                          .afterCamera(oxel->camera)
                                          .own(std::move(analysis))
                                          .own(std::move(rawImage))
                                          .own(std::move(imageEnv)));
    LOG_TRACE_END();
}

// Resets the image count, the pass flags and the band samples so each run starts empty. A lid last
// reported closed skips the door wait.
void CalLabelBurnInFsm::init()
{
    LOG_TRACE_BEGIN();
    check_DRAM_FreeMemory(LOC_FULL);
    Config* config = oxel->config;
    lightIntensity = config->integerValue(QStringLiteral("camera.calImage.lightIntensity"), 60);
    analysisBypass = config->booleanValue(QStringLiteral("fsm.analysis.bypass"), false);
    labelCount = config->integerValue(QStringLiteral("ryx.burn.label.count"), 20);
    imageCount = 0;
    levelPassed = {};
    for (QList<double>& list : bandSamples)
        list.clear();
    cal = Cal();
    oxel->printer->startLabelBurn();
    // The lid is not queried: its last report decides.
    state = lidOpen() ? CAL_BURN_DOOR : CAL_BURN_RELEASE;
    // 1000 is no state, so the first tick runs the starting state's entry work.
    prevState = 1000;
    LOG_TRACE_END();
}

bool CalLabelBurnInFsm::lidOpen() const
{
    // Any nonzero status counts as open.
    return oxel->lidSwitches->status.load(std::memory_order_acquire) != 0;
}

// States outside the table, the bypass and the door exit, go unlogged.
void CalLabelBurnInFsm::logState(int which, const char* when) const
{
    static const QMap<int, QString> names = {
        {CAL_BURN_RELEASE, QStringLiteral("CAL_BURN_RELEASE")},
        {CAL_BURN_DOOR, QStringLiteral("CAL_BURN_DOOR")},
        {CAL_BURN_ENABLE, QStringLiteral("CAL_BURN_ENABLE")},
        {CAL_BURN_WAIT_FOR_MOTOR, QStringLiteral("CAL_BURN_WAIT_FOR_MOTOR")},
        {CAL_BURN_INIT, QStringLiteral("CAL_BURN_INIT")},
        {CAL_BURN_IMAGE_ACQUIRE, QStringLiteral("CAL_BURN_IMAGE_ACQUIRE")},
        {CAL_BURN_ANALYZE, QStringLiteral("CAL_BURN_ANALYZE")},
        {CAL_BURN_REPOSITION, QStringLiteral("CAL_BURN_REPOSITION")},
        {CAL_BURN_MINS, QStringLiteral("CAL_BURN_MINS")},
        {CAL_BURN_MAXES, QStringLiteral("CAL_BURN_MAXES")},
        {CAL_BURN_AVGS, QStringLiteral("CAL_BURN_AVGS")},
        {CAL_BURN_STD_DEVS, QStringLiteral("CAL_BURN_STD_DEVS")},
        {CAL_BURN_FAIL, QStringLiteral("CAL_BURN_FAIL")},
        {CAL_BURN_PASS, QStringLiteral("CAL_BURN_PASS")},
    };
    const auto name = names.constFind(which);
    if (name != names.cend())
        LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("%1: on %2").arg(*name, QLatin1String(when)));
}

FsmBase::e_fsm_result CalLabelBurnInFsm::fsm(e_msg msg, int& exitCode)
{
    result = FSM_RUNNING;
    onEntry = state != prevState;
    prevState = state;
    // Outside the two door states, a chamber door found open ends the run at once with exit
    // CAL_BURN_DOOR_EXIT, before the current state runs and without any log line.
    if (state != CAL_BURN_DOOR && state != CAL_BURN_DOOR_EXIT && !isChamberDoorClosed(true)) {
        state = CAL_BURN_DOOR_EXIT;
        finish(CAL_BURN_DOOR_EXIT, exitCode);
        return result;
    }
    if (onEntry)
        logState(state, "entry");
    runState(msg, exitCode);
    // prevState was set to the state that just ran, so its exit is logged when it handed over to
    // another state or finished the machine.
    if (state != prevState || result == FSM_DONE)
        logState(prevState, "exit");
    return result;
}

void CalLabelBurnInFsm::runState(e_msg msg, int& exitCode)
{
    Motor* motor = oxel->motor;
    OxelLcd* lcd = oxel->lcd;
    switch (state) {
    case CAL_BURN_RELEASE:
        if (onEntry)
            oxel->actuator->release();
        // Polled each tick until the actuator reports released.
        if (oxel->actuator->state.load() == OxelActuator::RELEASED)
            state = CAL_BURN_ENABLE;
        break;
    case CAL_BURN_DOOR:
        // The entry tick only shows the window; the lid is checked from the next tick on, and a
        // closed lid leads to the release.
        if (onEntry) {
            lcd->display_CLOSE_DOOR_win(false);
            lcd->update();
        } else if (!lidOpen()) {
            lcd->close_lcdwin();
            lcd->update();
            state = CAL_BURN_RELEASE;
        }
        break;
    case CAL_BURN_ENABLE:
        // The enable is resent each tick until the motor accepts it; only then is its completion
        // awaited.
        if (motor->command(Motor::Enable, 0, 0))
            state = CAL_BURN_WAIT_FOR_MOTOR;
        break;
    case CAL_BURN_WAIT_FOR_MOTOR:
        if (motor->commandComplete(Motor::Enable))
            state = CAL_BURN_INIT;
        break;
    case CAL_BURN_INIT:
        // Reached at the start and after each reposition, so every image follows a fresh index
        // capture.
        if (onEntry) {
            motor->command(Motor::CaptureIndex, 0, 0);
            lcd->display_SYSTEM_CHECK();
            lcd->update();
        }
        if (motor->commandComplete(Motor::CaptureIndex))
            state = CAL_BURN_IMAGE_ACQUIRE;
        break;
    case CAL_BURN_IMAGE_ACQUIRE:
        if (onEntry)
            startImage();
        state = doChildFsm(msg, state, acquireFsm);
        // Copies are made whether or not the camera delivered; a frame without pixels is refused
        // by the writer.
        if (!acquireFsm)
            writeCopies();
        break;
    case CAL_BURN_BYPASS:
        // When bypassed, no image is taken for analysis: the run goes straight to CAL_BURN_PASS
        // with every level flag still false from init.
        state = chkBypass(analysisBypass, CAL_BURN_PASS, CAL_BURN_ANALYZE);
        break;
    case CAL_BURN_ANALYZE:
        if (onEntry)
            startAnalysis();
        if (analysisTask->isFinished())
            collect();
        break;
    case CAL_BURN_REPOSITION:
        if (onEntry)
            motor->command(Motor::GoToPosition, oxel->machineData->home, Oxel::DEFAULT_HOME_HOLD_TIME);
        if (motor->commandComplete(Motor::GoToPosition))
            state = CAL_BURN_INIT;
        break;
    case CAL_BURN_STD_DEVS:
        // Only the deviation table sets the level pass flags; the later tables overwrite cal but
        // not the flags. Averages come last, so cal holds the averages when CAL_BURN_PASS writes
        // the widths.
        levelPassed = buildTable(cal, bandSamples, getStdDev);
        oxel->printer->printLabelBandlengths(cal, QStringLiteral("Deviations"));
        state = CAL_BURN_MINS;
        break;
    case CAL_BURN_MINS:
        statisticsTable(getMin, "Minimums");
        state = CAL_BURN_MAXES;
        break;
    case CAL_BURN_MAXES:
        statisticsTable(getMax, "Maximums");
        state = CAL_BURN_AVGS;
        break;
    case CAL_BURN_AVGS:
        statisticsTable(getAvg, "Averages");
        // All three levels must pass; only then is ryx.burn.label cleared in the configuration.
        if (levelPassed[0] && levelPassed[1] && levelPassed[2]) {
            oxel->config->setBooleanValue(QStringLiteral("ryx.burn.label"), false);
            state = CAL_BURN_PASS;
        } else {
            state = CAL_BURN_FAIL;
        }
        break;
    case CAL_BURN_FAIL:
        oxel->printer->endLabelEQC(levelPassed[0], levelPassed[1], levelPassed[2]);
        finish(CAL_BURN_FAIL, exitCode);
        break;
    case CAL_BURN_PASS:
        oxel->printer->endLabelEQC(levelPassed[0], levelPassed[1], levelPassed[2]);
        // Bypassed, nothing was measured: the widths the label check reads stay as they are.
        if (!analysisBypass) {
            // These hold the averages from CAL_BURN_AVGS, each written as its level's widths text.
            const CalInterfaces* levels[LEVELS] = {&cal.level1Interfaces, &cal.level2Interfaces, &cal.level3Interfaces};
            for (int level = 0; level < LEVELS; ++level)
                oxel->config->setStringValue(QStringLiteral("label.level%1.widths").arg(level + 1),
                                             widthsText(*levels[level]));
        }
        finish(CAL_BURN_PASS, exitCode);
        break;
    case CAL_BURN_DOOR_EXIT:
        finish(CAL_BURN_DOOR_EXIT, exitCode);
        break;
    default:
        LOG_CON_FILE(LogLevel::ERROR, QStringLiteral("STATE FAULT: Bad state = %1").arg(state));
        emit fault(e_fault(817), LOC_FULL);
        break;
    }
}

void CalLabelBurnInFsm::startImage()
{
    // imageCount + 1 is the number of the image being taken.
    DPRINTF(LogLevel::INFO, "\n\n\tCal Label Burn %d\n\n\n", imageCount + 1);
    // Only the saved-image exit is mapped, leading to the bypass check.
    transitionMap = std::make_unique<QMap<int, int>>(QMap<int, int>{{AcquireImageFsm::SAVE_IMAGE, CAL_BURN_BYPASS}});
    const ImageRect& window = oxel->machineData->calRect;
    rawImage = std::make_unique<RawImage>(window.width, window.height, window.firstRow, window.firstCol, *imageEnv);
    acquireFsm = new AcquireImageFsm(oxel, oxel->machineData->calLabel, POST_CAL_IMAGE, rawImage.get(), lightIntensity,
                                     PathRoot::map(imageFile));
}

void CalLabelBurnInFsm::writeCopies()
{
    // Copies are numbered from 1, so the third image gives cal3.raw.
    const QString name = QStringLiteral("cal%1.raw").arg(imageCount + 1);
    Config* config = oxel->config;
    // The internal copy is on by default and the external one off; with both settings on, the same
    // frame is written twice.
    if (config->booleanValue(QStringLiteral("camera.usb.internal"), true)) {
        // In burn-in mode the copies join the burn-in's own in its folder, formed here since the
        // label burn runs before the burn-in; a serial number unfit for a folder name is logged
        // and leaves the copy out.
        if (!oxel->burnIn)
            writeCopy(Oxel::INTERNAL_USB_PATH, name);
        else if (BurnInFsm::formBurnPath(oxel->machineData->serialNumber))
            writeCopy(BurnInFsm::BURN_PATH, name);
    }
    if (config->booleanValue(QStringLiteral("camera.usb.external"), false))
        writeCopy(Oxel::EXTERNAL_USB_PATH, name);
}

void CalLabelBurnInFsm::writeCopy(const QString& dir, const QString& name)
{
    // The writer logs a failure; the run goes on without the copy.
    rawImage->writeFile(PathRoot::map(dir + name));
}

void CalLabelBurnInFsm::startAnalysis()
{
    analysis = std::make_unique<LabelAnalysis>(rawImage.get());
    FullCal* fullCal = &analysis->fullCal;
    analysisTask = std::make_unique<PoolTask<FullCal::e_cal_vals>>(runOnPool([fullCal] { return fullCal->analyze(); }));
}

// cal takes the findings before analysis is reset. The frame is dropped too, so the next
// acquisition makes a new one.
void CalLabelBurnInFsm::collect()
{
    // The result code is not used: a label not found leaves every position at -1, bands of 0.
    cal = analysis->found;
    analysisTask.reset();
    analysis.reset();
    rawImage.reset();
    ++imageCount;
    // Counted before printing, so the first image is printed as Burn # 1.
    oxel->printer->printLabelBandlengths(cal, QStringLiteral("Burn # %1").arg(imageCount));
    // Adds this image's band lengths to the samples the statistics are built from.
    collectBands(cal, bandSamples);
    // With the default of 20, images 1 to 19 lead to a reposition and the 20th leads to the
    // statistics. A count of 0 or less still takes one image, since 1 is never below it.
    if (imageCount < labelCount) {
        state = CAL_BURN_REPOSITION;
    } else {
        oxel->printer->printSeparator();
        state = CAL_BURN_STD_DEVS;
    }
}

void CalLabelBurnInFsm::statisticsTable(Statistic statistic, const char* title)
{
    // The pass flags this returns are dropped.
    buildTable(cal, bandSamples, statistic);
    oxel->printer->printLabelBandlengths(cal, QLatin1String(title));
}

// Sets the exit code and ends the machine on this tick.
void CalLabelBurnInFsm::finish(int code, int& exitCode)
{
    exitCode = code;
    result = FSM_DONE;
}
