// The results machine: parks the rotor, shows, stores and prints the results, then opens the lid.
#include "fsm/ResultsFsm.h"

#include "Log.h"
#include "Oxel.h"
#include "fsm/MachineClock.h"
#include "fsm/MenuFsm.h"
#include "fsm/PrinterFsm.h"
#include "machine/FaultHandler.h"
#include "machine/OxelActuator.h"
#include "machine/OxelTempSense.h"
#include "machine/config/Config.h"
#include "machine/lcd/OxelLcd.h"
#include "machine/motor/Motor.h"
#include "oxeldata/MachineData.h"
#include "platform/PathRoot.h"
#include "platform/Platform.h"

#include <QFile>
#include <QProcess>

ResultsFsm::ResultsFsm(Oxel* oxel) : FsmBase(oxel, nullptr)
{
    LOG_FILE(LogLevel::TRACE, QStringLiteral("Begin"));
    setObjectName(QStringLiteral("ResultsFsm"));
    LOG_FILE(LogLevel::TRACE, QStringLiteral("End"));
}

ResultsFsm::~ResultsFsm()
{
    // Runs on every deletion. storeBeforeFault writes only when a kept count is unstored and a
    // fault is pending.
    storeBeforeFault();
}

void ResultsFsm::init()
{
    check_DRAM_FreeMemory(LOC_FULL);
    state = HOME;
    prevState = 0;
    menuFsm = nullptr;
    // A fresh run's count is kept from the start. A prespun tube's count is kept only once the
    // operator accepts it with the run button in ASSERT_PRESPUN.
    countKept = !oxel->sampleData.imgEnvironment.previouslySpun;
    stored = false;
    rtScriptRun = oxel->config->booleanValue(QStringLiteral("fsm.sample.rtScriptRun"), false);
    // Both settings are reread on each init; the script command falls back to DEFAULT_SCRIPT when
    // not configured.
    rtScript = oxel->config->stringValue(QStringLiteral("fsm.sample.rtScript"), DEFAULT_SCRIPT);
}

void ResultsFsm::logState(int which, const char* when) const
{
    // States without an entry here, such as WAIT_FOR_KEY and FINISHED, log an empty name, because
    // value() returns an empty QString for a missing key.
    static const QMap<int, QString> names = {
        {HOME, QStringLiteral("HOME")},
        {CAPTURE_THE_ROTOR, QStringLiteral("CAPTURE_THE_ROTOR")},
        {DISABLE_MOTOR, QStringLiteral("DISABLE_MOTOR")},
        {ASSERT_PRESPUN, QStringLiteral("ASSERT_PRESPUN")},
        {LCD_RESULTS, QStringLiteral("LCD_RESULTS")},
        {PRINT_RESULTS, QStringLiteral("PRINT_RESULTS")},
        {WRITE_SAMPLEDATA, QStringLiteral("WRITE_SAMPLEDATA")},
        {DID_DOOR_OPEN, QStringLiteral("DID_DOOR_OPEN")},
        {RESULTS_MENU, QStringLiteral("RESULTS_MENU")},
    };
    LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("%1: on %2").arg(names.value(which), QLatin1String(when)));
}

FsmBase::e_fsm_result ResultsFsm::fsm(e_msg msg, int& exitCode)
{
    result = FSM_RUNNING;
    // prevState is 0 after init, which is no state, so HOME's first tick is an entry. After that,
    // each state's first tick is its entry.
    onEntry = state != prevState;
    prevState = state;
    runState(msg, exitCode);
    return result;
}

void ResultsFsm::runState(e_msg msg, int& exitCode)
{
    Motor* motor = oxel->motor;
    switch (state) {
    case HOME:
        if (onEntry) {
            logState(state, "entry");
            motor->command(Motor::GoToPosition, oxel->machineData->home, OxelActuator::CAPTURE_HOLD_TIME);
        }
        // Polled every tick until the move is done; the entry tick already checks it.
        if (motor->commandComplete(Motor::GoToPosition)) {
            logState(state, "exit");
            state = CAPTURE_THE_ROTOR;
        }
        break;
    case CAPTURE_THE_ROTOR:
        if (onEntry) {
            logState(state, "entry");
            oxel->actuator->capture();
        }
        // The actuator state is read on each tick until the rotor reads as captured.
        if (oxel->actuator->state.load() == OxelActuator::CAPTURED) {
            logState(state, "exit");
            state = DISABLE_MOTOR;
        }
        break;
    case DISABLE_MOTOR:
        if (onEntry) {
            logState(state, "entry");
            motor->command(Motor::Disable, 0, 0);
        }
        if (motor->isDisabled()) {
            logState(state, "exit");
            state = ASSERT_PRESPUN;
        }
        break;
    case ASSERT_PRESPUN:
        if (onEntry) {
            logState(state, "entry");
            // A tube that was not prespun skips the question. The break leaves on the entry tick,
            // and LCD_RESULTS runs on the next tick.
            if (!oxel->sampleData.imgEnvironment.previouslySpun) {
                state = LCD_RESULTS;
                break;
            }
            oxel->lcd->display_RESCAN_SAMPLE();
            oxel->lcd->update();
        }
        // Keys are looked at from the entry tick on, and the state waits here for as long as
        // neither comes.
        if (msg == RUN_BUTTON) {
            LOG_FILE(LogLevel::TRACE, QStringLiteral("RUN_BUTTON: Prespun results accepted"));
            acceptPrespunImage();
            countKept = true;
            state = LCD_RESULTS;
        } else if (msg == BUMPER_BAR) {
            LOG_FILE(LogLevel::TRACE, QStringLiteral("BUMPER_BAR: Prespun results skipped"));
            // The bumper bar skips display, storage and printing entirely. countKept stays false,
            // so storeBeforeFault will not store this count either.
            actionBumperBar();
        }
        break;
    case LCD_RESULTS:
        if (onEntry)
            logState(state, "entry");
        // The state lasts one tick; showResults blocks that tick for RESULTS_PAUSE_MS (500 ms).
        showResults();
        logState(state, "exit");
        state = WRITE_SAMPLEDATA;
        break;
    case WRITE_SAMPLEDATA:
        if (onEntry) {
            logState(state, "entry");
            // The state lasts a single tick, so the record is written once per pass through it.
            writeSampleData();
        }
        logState(state, "exit");
        state = PRINT_RESULTS;
        break;
    case PRINT_RESULTS:
        if (onEntry) {
            // This runs on every entry, so each reprint from WAIT_FOR_KEY starts the script again
            // and creates a new PrinterFsm.
            if (rtScriptRun)
                startResultScript();
            logState(state, "entry");
            // The print child's FINISHED exit leads to WAIT_FOR_KEY.
            transitionMap = std::make_unique<QMap<int, int>>(QMap<int, int>{{PrinterFsm::FINISHED, WAIT_FOR_KEY}});
            printFsm = new PrinterFsm(oxel, PrinterFsm::CBC_RESULTS);
        }
        state = doChildFsm(msg, state, printFsm);
        break;
    case WAIT_FOR_KEY:
        // The state has no entry work and no time-out; it stays until one of the three keys
        // arrives.
        if (msg == RUN_BUTTON) {
            LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("MESSAGES: RUN BUTTON PRESSED"));
            state = PRINT_RESULTS;
        } else if (msg == ESCAPE) {
            LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("MESSAGES: ESCAPE - going to Results Menu"));
            state = RESULTS_MENU;
        } else if (msg == BUMPER_BAR) {
            LOG_FILE(LogLevel::TRACE, QStringLiteral("MESSAGES: BUMPER_BAR - unlatching the door"));
            actionBumperBar();
        }
        break;
    case DID_DOOR_OPEN:
        if (onEntry)
            logState(state, "entry");
        // Checked on each tick; the machine moves to FINISHED once openChamberDoor returns true.
        if (openChamberDoor())
            state = FINISHED;
        break;
    case RESULTS_MENU:
        if (onEntry) {
            logState(state, "entry");
            menuFsm = new MenuFsm(oxel);
            // The menu child's exit leads back to WAIT_FOR_KEY, where the results are redrawn.
            transitionMap = std::make_unique<QMap<int, int>>(QMap<int, int>{{MenuFsm::EXIT_CODE, WAIT_FOR_KEY}});
        }
        state = doChildFsm(msg, state, menuFsm);
        // The menus drew over the results, so they are shown again as the menu returns.
        if (state == WAIT_FOR_KEY)
            showResults();
        break;
    case FINISHED:
        // EXIT_CODE equals FINISHED, that is 14.
        exitCode = EXIT_CODE;
        result = FSM_DONE;
        break;
    default:
        LOG_CON_FILE(LogLevel::ERROR, QStringLiteral("STATE FAULT: Bad state = %1").arg(state));
        emit fault(e_fault(813), LOC_FULL);
        break;
    }
}

void ResultsFsm::actionBumperBar()
{
    openChamberDoor();
    // The state changes directly, so the next tick is DID_DOOR_OPEN's entry, which keeps checking
    // the lid.
    state = DID_DOOR_OPEN;
}

void ResultsFsm::showResults()
{
    oxel->lcd->display_RESULTS(oxel->sampleData.cbcResults);
    oxel->lcd->update();
    // Blocks the calling tick for the whole pause.
    MachineClock::instance().sleep(std::chrono::milliseconds(RESULTS_PAUSE_MS));
}

void ResultsFsm::acceptPrespunImage()
{
    // The run's analysis image becomes the tube check image, which is what was analysed.
    const QString analysisImage = PathRoot::map(Oxel::IMAGE_STORAGE_PATH + QStringLiteral("analysis.raw"));
    // The old file is removed first because QFile::copy does not overwrite an existing file.
    if (QFile::exists(analysisImage))
        QFile::remove(analysisImage);
    QFile::copy(PathRoot::map(Oxel::IMAGE_STORAGE_PATH + QStringLiteral("tubecheck.raw")), analysisImage);
}

void ResultsFsm::storeBeforeFault()
{
    // The top machine deletes the machine without another tick once a fault is pending; the
    // rotor is then left to the fault handling, but the analysed sample must not be lost.
    const FaultHandler* faults = oxel->faultHandler;
    // stored prevents a second write. countKept false means a prespun count that was not accepted.
    // With no fault handler or no fault, nothing is stored.
    if (stored || !countKept || !faults || !faults->has_faulted())
        return;
    // The fault code is recorded in the sample so the stored record shows why the run ended.
    oxel->sampleData.runFault = int(faults->get_last_fault_code());
    LOG_CON_FILE(LogLevel::ERROR, QStringLiteral("Results stored before fault %1").arg(oxel->sampleData.runFault));
    writeSampleData();
}

void ResultsFsm::writeSampleData()
{
    // Set before writing, so the destructor's storeBeforeFault will not write the record a second
    // time.
    stored = true;
    SampleData& sample = oxel->sampleData;
    // Stored before a fault, the count has not been shown, which is what brings the validities
    // up to date with the errors found after the count (the label check's).
    sample.cbcResults.determineValidities();
    sample.endTime = Platform::currentDateTime();
    sample.endTempIntake = float(oxel->tempSense->intake.load());
    sample.endTempExhaust = float(oxel->tempSense->exhaust.load());
    const QString fileName = QStringLiteral("sampledata.xml");
    const QString rootTag = QStringLiteral("sampledata");
    // The optional USB copies are written before the main copy in DATA_STORAGE_PATH, which is
    // always written.
    if (oxel->config->booleanValue(QStringLiteral("xml.usb.internal"), false))
        sample.writeXML(Oxel::INTERNAL_USB_PATH + fileName, rootTag);
    if (oxel->config->booleanValue(QStringLiteral("xml.usb.external"), false))
        sample.writeXML(Oxel::EXTERNAL_USB_PATH + fileName, rootTag);
    sample.writeXML(Oxel::DATA_STORAGE_PATH + fileName, rootTag);
}

QStringList ResultsFsm::scriptCommand(const QString& commandLine)
{
    // An empty or blank command line yields an empty list, which the caller treats as no script.
    QStringList command = QProcess::splitCommand(commandLine);
    if (!command.isEmpty())
        command.first() = Platform::programPath(command.first());
    return command;
}

void ResultsFsm::startResultScript()
{
    // Started on its own; the run neither waits for it nor depends on it.
    QStringList command = scriptCommand(rtScript);
    // Nothing is configured to run.
    if (command.isEmpty())
        return;
    const QString program = command.takeFirst();
    // An empty program means programPath found none under the root. A failed start is only logged,
    // and the run goes on.
    if (program.isEmpty() || !QProcess::startDetached(program, command))
        LOG_FILE(LogLevel::INFO, QStringLiteral("Result script %1 not started").arg(QProcess::splitCommand(rtScript).first()));
}
