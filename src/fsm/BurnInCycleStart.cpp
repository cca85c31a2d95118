// The burn-in's start of a cycle: latch, idle wait, rotor release, pre-burn, tube check.
#include "fsm/BurnInFsm.h"
#include "fsm/TubeImageWork.h"

#include "Log.h"
#include "Oxel.h"
#include "fsm/AcquireImageFsm.h"
#include "fsm/BurnInRecord.h"
#include "fsm/MenuFsm.h"
#include "fsm/PreBurnFsm.h"
#include "ifinder/FullAnalysis.h"
#include "ifinder/RawImage.h"
#include "machine/OxelActuator.h"
#include "machine/OxelLid.h"
#include "machine/config/Config.h"
#include "machine/lcd/OxelLcd.h"
#include "machine/motor/Motor.h"
#include "oxeldata/MachineData.h"
#include "platform/PathRoot.h"

namespace {
// Printed without a line end; enableCentrifuge adds one where it needs it.
const QString DASHES = QStringLiteral("-----------------------------------");
}

void BurnInFsm::preBurn(e_msg msg)
{
    if (onEntry) {
        OxelLcd* lcd = oxel->lcd;
        lcd->clear();
        lcd->display_MOTOR_BURN_IN();
        lcd->update();
        // A spun pre-burn goes on to the cycle's centrifuge enable; an aborted one returns to idle
        // with no cycle counted.
        transitionMap = std::make_unique<QMap<int, int>>(
            QMap<int, int>{{PreBurnFsm::EXIT_SPUN, B_ENABLE_CENTRIFUGE}, {PreBurnFsm::EXIT_ABORTED, B_IDLE}});
        preBurnFsm = new PreBurnFsm(oxel);
    }
    state = doChildFsm(msg, state, preBurnFsm);
}

void BurnInFsm::popLatch()
{
    // The latch opens on the first tick and the state leaves at once; clearing cycleAborted lets
    // the next cycle be judged on its own.
    oxel->lidLatch->open();
    cycleAborted = false;
    print(false, DASHES);
    print(true, QStringLiteral("Lid Latch opened\n"));
    // A stored count past the last cycle (the batch settings lowered since) ends the run too.
    state = cycleCounter >= lastCycle ? B_EXIT : B_IDLE;
}

void BurnInFsm::idle(e_msg msg)
{
    if (onEntry) {
        OxelLcd* lcd = oxel->lcd;
        lcd->clear();
        lcd->display_SYSTEM_READY();
        lcd->update();
    }
    // A lid status of 0 counts as shut; the bumper bar and run button act only then, while escape
    // reaches the menu whatever the lid; other messages are ignored.
    const bool lidShut = oxel->lidSwitches->status.load() == 0;
    if (msg == BUMPER_BAR && lidShut)
        oxel->lidLatch->open();
    else if (msg == ESCAPE)
        state = B_MENU;
    else if (msg == RUN_BUTTON && lidShut)
        state = RELEASE_ROTOR;
}

void BurnInFsm::menu(e_msg msg)
{
    if (onEntry) {
        // Exit 1 of the menu returns to idle.
        transitionMap = std::make_unique<QMap<int, int>>(QMap<int, int>{{1, B_IDLE}});
        menuFsm = new MenuFsm(oxel);
    }
    state = doChildFsm(msg, state, menuFsm);
}

void BurnInFsm::releaseRotor()
{
    if (onEntry) {
        // The record is cleared as the rotor is released, so it only ever holds the current
        // cycle's entries.
        cycleRecord.clear();
        oxel->actuator->release();
    }
    if (oxel->actuator->state.load() != OxelActuator::RELEASED)
        return;
    logState(RELEASE_ROTOR, "exit");
    // The pre-burn runs only when burnIn.pre is set; the setting defaults to false.
    state = oxel->config->booleanValue(QStringLiteral("burnIn.pre"), false) ? B_PRE_BURN : B_ENABLE_CENTRIFUGE;
}

void BurnInFsm::enableCentrifuge()
{
    if (onEntry) {
        oxel->motor->command(Motor::Enable, 0, 0);
        // The only place the cycle number rises, once per entry; endCycle steps it back on an
        // abort.
        ++cycleCounter;
        const QString rule(40, QLatin1Char('-'));
        for (const QString& line : {QString(), rule,
                                    QStringLiteral("Burn In cycleCounter|lastCycle: %1|%2 ").arg(cycleCounter).arg(lastCycle),
                                    rule, QString()})
            LOG_CON_FILE(LogLevel::INFO, line);
        SampleData& sample = oxel->sampleData;
        sample.initialize();
        print(false, DASHES + QLatin1Char('\n'));
        print(true, QStringLiteral("Cycle %1\n").arg(cycleCounter));
        print(true, QStringLiteral("Tube Captured\n"));
        sample.initialize();
        generate_sample_information();
        const QString started = BurnInRecord::textDate(sample.startTime);
        print(true, started + QLatin1Char('\n'));
        OxelLcd* lcd = oxel->lcd;
        lcd->display_READING_CYCLE();
        lcd->display_CHECKING_SAMPLE_win();
        lcd->update();
        const QString intake = BurnInRecord::number(sample.startTempIntake);
        const QString exhaust = BurnInRecord::number(sample.startTempExhaust);
        print(true, QStringLiteral("Intake Temp: ") + intake + QLatin1Char('\n'));
        print(true, QStringLiteral("Exhaust Temp: ") + exhaust + QLatin1Char('\n'));
        cycleRecord.insert(QStringLiteral("StartTDS"), started);
        cycleRecord.insert(QStringLiteral("StartIntake"), intake);
        cycleRecord.insert(QStringLiteral("StartExhaust"), exhaust);
    }
    // The enable is polled each tick; the cycle moves on to the tube check only once the motor
    // reports enabled.
    if (oxel->motor->isEnabled()) {
        logState(B_ENABLE_CENTRIFUGE, "exit");
        state = B_TUBECHECK_BYPASS;
    }
}

void BurnInFsm::startTubeImage(const QString& prefix, int nextState)
{
    // A refused serial number leaves no burn-in folder: the camera then saves nothing.
    imageFileName.clear();
    if (!BURN_PATH.isEmpty()) {
        imageFileName = BURN_PATH + prefix + QString::number(cycleCounter);
        if (repositionCount > 0)
            imageFileName += QLatin1Char('_') + QString::number(repositionCount + 1);
        imageFileName += QStringLiteral(".raw");
    }
    DPRINTF(LogLevel::DEBUG, "BURN_PATH: %s\n", CSTR(BURN_PATH));
    DPRINTF(LogLevel::DEBUG, "imageFileName: %s\n", CSTR(imageFileName));
    // Any previous frame is released before image is replaced by the new one.
    releaseImage();
    const ImageRect& window = oxel->machineData->tubeRect;
    // The frame takes the size and origin of the tube window in machineData.
    image = std::make_unique<RawImage>(window.width, window.height, window.firstRow, window.firstCol,
                                       oxel->sampleData.imgEnvironment);
    transitionMap = std::make_unique<QMap<int, int>>(
        QMap<int, int>{{AcquireImageFsm::SAVE_IMAGE, nextState}, {AcquireImageFsm::ABORT, B_ABORT_IMAGE}});
    // The child images at the stored tube position with the burn-in lamp intensity; an empty name
    // is passed on as an empty path rather than a mapped one.
    acquireFsm = new AcquireImageFsm(oxel, oxel->machineData->tube, TUBE_ANALYSIS_IMAGE, image.get(), lampIntensity,
                                     imageFileName.isEmpty() ? QString() : PathRoot::map(imageFileName));
}

void BurnInFsm::tubeCheckImage(e_msg msg)
{
    if (onEntry)
        startTubeImage(QStringLiteral("burnTubeCheck_"), B_TUBE_CHECK_ANALYZE);
    state = doChildFsm(msg, state, acquireFsm);
    if (!acquireFsm)
        LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("TUBE_CHECK_IMAGE: on exit"));
}

void BurnInFsm::startAnalysis(const QString& useKey, const QString& fileKey)
{
    // The two keys may swap the frame for a stored one before the analysis reads it.
    TubeImageWork::useStoredFrame(*oxel, useKey, fileKey, QStringLiteral("tubeAnalysis.raw"), image);
    TubeImageWork::startAnalysis(*oxel, image.get(), planePool, analysisRun, analysis, analysisTask);
    // The timer starts once the analysis is started; the analysis states log its reading when the
    // task finishes.
    stepTimer.start();
}

void BurnInFsm::recordTubeLine(const QString& key, double value)
{
    // One formatted text serves both printout and record, so the two always agree.
    const QString text = BurnInRecord::number(value);
    print(true, key + QStringLiteral(": ") + text);
    cycleRecord.insert(key, text);
}

void BurnInFsm::tubeCheckAnalyze()
{
    if (onEntry)
        startAnalysis(QStringLiteral("tubeChk.useTubeImage"), QStringLiteral("tubeChk.tubeImage"));
    // The analysis task is only polled here; until it finishes nothing below runs.
    if (!analysisTask->isFinished())
        return;
    LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("B_TUBECHECK: on exit"));
    LOG_CON_FILE(LogLevel::INFO, QStringLiteral("Tube analysis time = %1 seconds.").arg(stepTimer.elapsed() / 1000));
    oxel->lcd->close_lcdwin();
    oxel->lcd->update();

    const int outcome = analysisTask->result();
    const QString tubeType = BurnInRecord::tubeTypeText(outcome);
    print(true, tubeType + QLatin1Char('\n'));
    cycleRecord.insert(QStringLiteral("TubeType"), tubeType);
    // A calibration rod or no tube goes straight home, skipping spin and analysis; any other
    // result goes on to the spin choice.
    state = outcome == FullAnalysis::CALROD || outcome == FullAnalysis::NO_TUBE ? B_GO_HOME : B_SPIN_BYPASS;
    // Unlike the analysis state, only a plain no-error result is checked for skew here, not
    // lumogen.
    if (outcome == FullAnalysis::NO_ERROR)
        CheckForSkewAndHandle(B_TUBE_CHECK_IMAGE, QStringLiteral("TubeCheck%1").arg(repositionCount + 1),
                              QStringLiteral("Reposition"));
    if (outcome == FullAnalysis::NO_ERROR || outcome == FullAnalysis::LUMOGEN) {
        DPRINTF(LogLevel::DEBUG, "Recommended Tube correction: %i\n", analysis->recommendedEncoderCorrection());
        // The tube check's correction is only logged; it adds a zero so that tube-check cycles
        // pull the batch average toward the unchanged position.
        tubeCorrections.append(0);
    }
    recordTubeLine(QStringLiteral("tubecheckCenterline"), oxel->sampleData.interfaces.centerRow.get());
    recordTubeLine(QStringLiteral("tubecheckSkew"), analysis->angleSkew());
    // Both are released after the last reads of the analysis above.
    releaseAnalysis();
    releaseImage();
}
