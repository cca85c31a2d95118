// The power-on self test: the tick frame, initialisation, the record and every state.
#include "fsm/PostFsm.h"

#include "Log.h"
#include "Oxel.h"
#include "fsm/AbortFsm.h"
#include "fsm/AcquireImageFsm.h"
#include "fsm/CalFsm.h"
#include "fsm/MenuFsm.h"
#include "fsm/PostTubeCheckFsm.h"
#include "fsm/PrinterFsm.h"
#include "fsm/StopImaging.h"
#include "ifinder/FullCal.h"
#include "machine/OxelActuator.h"
#include "machine/OxelLid.h"
#include "machine/config/Config.h"
#include "machine/lcd/OxelLcd.h"
#include "machine/motor/Motor.h"
#include "oxeldata/MachineData.h"
#include "platform/PathRoot.h"
#include "platform/Platform.h"

// Runs the power-on self test one tick at a time, and init must run before the first tick because
// the starting state NONE is treated as a bad state. Each fsm tick works out the entry flag and
// forces DOOR_OPEN when the chamber door is open outside the states that open or wait for the lid.
// It then writes trace lines and hands the tick to runState, which picks one of four step groups
// by state. Child-running states build a transition map and a child on their entry tick, and
// doChildFsm turns the child's exit code into the next state. The record in oxel->postData is
// reset in init, marked passed only by the label check or its bypass, and written at HOME and on
// failure. finish alone sets the exit code and FSM_DONE.
bool PostFsm::clrWin = false;

PostFsm::PostFsm(Oxel* oxel) : FsmBase(oxel, nullptr)
{
    LOG_TRACE_BEGIN();
    setObjectName(QStringLiteral("PostFsm"));
    LOG_TRACE_END();
}

PostFsm::~PostFsm()
{
    // Torn down by its parent with a child still running: an acquisition of that child must not go
    // on filling a frame that the child hands to the clean-up owner.
    if (child)
        StopImaging::stop(*oxel);
}

void PostFsm::init()
{
    LOG_TRACE_BEGIN();
    check_DRAM_FreeMemory(LOC_FULL);
    Config* config = oxel->config;
    // Every bypass defaults off and printing defaults on, so a missing config key runs the full
    // test.
    postBypass = config->booleanValue(QStringLiteral("fsm.post.bypass"), false);
    speedCheckBypass = config->booleanValue(QStringLiteral("fsm.post.speedCheckBypass"), false);
    calImageBypass = config->booleanValue(QStringLiteral("fsm.post.calImageBypass"), false);
    analysisBypass = config->booleanValue(QStringLiteral("fsm.analysis.bypass"), false);
    lampIntensity = quint8(config->integerValue(QStringLiteral("camera.calImage.lightIntensity"), 60));
    eqcPrintEnabled = config->booleanValue(QStringLiteral("printer.enableEqc"), true);

    const QString rule(40, QLatin1Char('-'));
    for (const QString& line : {QString(), rule, QStringLiteral("RUNNING POST"), rule, QString()})
        Log::Instance()->logBoth(LogLevel::INFO, line);

    PostData& record = oxel->postData;
    // The pass flag starts false on every run, and only CAL_CHK_BYPASS or CAL_CHK_PASS set it
    // true.
    record.passed = false;
    LOG_CON_FILE(LogLevel::INFO, QStringLiteral("POST: Config values read."));
    LOG_CON_FILE(LogLevel::INFO, QStringLiteral("post_bypass         = %1").arg(int(postBypass)));
    LOG_CON_FILE(LogLevel::INFO, QStringLiteral("speed_check_bypass  = %1").arg(int(speedCheckBypass)));
    LOG_CON_FILE(LogLevel::INFO, QStringLiteral("cal_image_bypass    = %1").arg(int(calImageBypass)));
    LOG_CON_FILE(LogLevel::INFO, QStringLiteral("analysis_bypass     = %1").arg(int(analysisBypass)));
    LOG_CON_FILE(LogLevel::INFO, QStringLiteral("lampIntensity       = %1").arg(lampIntensity));

    oxel->lcd->display_SYSTEM_CHECK();
    oxel->lcd->update();

    // The switches are polled before the first state is picked: a shut lid starts at RELEASE, and
    // an open one starts at DOOR_CHK, which waits for the lid to shut before going to RELEASE.
    oxel->lidSwitches->query();
    state = lidShut() ? RELEASE : DOOR_CHK;
    // NONE differs from both start states, so the first fsm tick counts as an entry.
    prevState = NONE;

    record.calVersion = FullCal::_VERSION;
    record.lampIntensity = lampIntensity;
    // One timestamp is stored both in the record and in its calibration block.
    record.lastPostTime = Platform::currentDateTime();
    record.cal.postTime = record.lastPostTime;
    LOG_TRACE_END();
}

QString PostFsm::stateName(int which)
{
    static const QMap<int, QString> names = {
        {NONE, QStringLiteral("NONE")},
        {RELEASE, QStringLiteral("RELEASE")},
        {ENABLE, QStringLiteral("ENABLE")},
        {WAIT_FOR_ENABLE, QStringLiteral("WAIT_FOR_ENABLE")},
        {POST_TUBECHECK, QStringLiteral("POST_TUBECHECK")},
        {HOME2, QStringLiteral("HOME2")},
        {INIT, QStringLiteral("INIT")},
        {PRE_HOME, QStringLiteral("PRE_HOME")},
        {BYPASS, QStringLiteral("BYPASS")},
        {RESTART, QStringLiteral("RESTART")},
        {RESTART_CAPTURE, QStringLiteral("RESTART_CAPTURE")},
        {RESTART_DISABLE, QStringLiteral("RESTART_DISABLE")},
        {REMOVE_TUBE, QStringLiteral("REMOVE_TUBE")},
        {DOOR_CHK, QStringLiteral("DOOR_CHK")},
        {POST_MENU, QStringLiteral("POST_MENU")},
        {CAPTURE_ROTOR1, QStringLiteral("CAPTURE_ROTOR1")},
        {RELEASE_ROTOR1, QStringLiteral("RELEASE_ROTOR1")},
        {CAPTURE_ROTOR2, QStringLiteral("CAPTURE_ROTOR2")},
        {RELEASE_ROTOR2, QStringLiteral("RELEASE_ROTOR2")},
        {SPEED_CHECK_BYPASS, QStringLiteral("SPEED_CHECK_BYPASS")},
        {SPEED_CHECK, QStringLiteral("SPEED_CHECK")},
        {ABORT, QStringLiteral("ABORT")},
        {SPEED_CHECK_REINDEX, QStringLiteral("SPEED_CHECK_REINDEX")},
        {CAL_CHK_BYPASS, QStringLiteral("CAL_CHK_BYPASS")},
        {CAL_CHK, QStringLiteral("CAL_CHK")},
        {CAL_CHK_PASS, QStringLiteral("CAL_CHK_PASS")},
        {CAL_CHK_FAIL, QStringLiteral("CAL_CHK_FAIL")},
        {CAL_CHK_UNALIGNED, QStringLiteral("CAL_CHK_UNALIGNED")},
        {CAL_CHK_PRINT, QStringLiteral("CAL_CHK_PRINT")},
        {HOME, QStringLiteral("HOME")},
        {CAPTURE_END, QStringLiteral("CAPTURE_END")},
        {DISABLE_MOTOR, QStringLiteral("DISABLE_MOTOR")},
        {DOOR_OPEN, QStringLiteral("DOOR_OPEN")},
        {DISABLE, QStringLiteral("DISABLE")},
        {SUCCESS, QStringLiteral("SUCCESS")},
        {FAILURE, QStringLiteral("FAILURE")},
    };
    // A value missing from the map, such as 1 or anything above 36, gives an empty name, and
    // logsItself then treats that state as one fsm writes no lines for.
    return names.value(which);
}

void PostFsm::logState(int which, const char* when) const
{
    // PRE_HOME leaves under the name POST_PRE_HOME.
    const bool preHomeExit = which == PRE_HOME && qstrcmp(when, "exit") == 0;
    const QString name = preHomeExit ? QStringLiteral("POST_PRE_HOME") : stateName(which);
    LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("%1: on %2").arg(name, QLatin1String(when)));
}

void PostFsm::logStep(e_state which, const char* when) const
{
    // For RESTART_CAPTURE this writes an empty name; runTubeRemoval writes that state's named
    // entry line itself.
    const QString name = which == RESTART_CAPTURE ? QString() : stateName(which);
    LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("%1: on %2").arg(name, QLatin1String(when)));
}

bool PostFsm::logsItself(int which)
{
    // fsm writes no entry or exit line for the states listed here; their own steps do the logging.
    switch (which) {
    case RELEASE:
    case RESTART_CAPTURE:
    case CAPTURE_ROTOR1:
    case RELEASE_ROTOR1:
    case CAPTURE_ROTOR2:
    case RELEASE_ROTOR2:
    case CAPTURE_END:
        return true;
    default:
        return stateName(which).isEmpty();
    }
}

FsmBase::e_fsm_result PostFsm::fsm(e_msg msg, int& exitCode)
{
    // Reset on every tick; only finish sets FSM_DONE.
    result = FSM_RUNNING;
    // This is true on the first tick in a state. For example, after WAIT_FOR_ENABLE sets INIT, the
    // next tick compares 7 with 4, so INIT issues CaptureIndex and redraws the screen exactly
    // once.
    onEntry = state != prevState;
    prevState = state;
    switch (state) {
    // These states open the lid, wait for it, or end, so they skip the door check.
    case RESTART_DISABLE:
    case REMOVE_TUBE:
    case DOOR_CHK:
    case POST_MENU:
    case CAL_CHK_FAIL:
    case CAL_CHK_UNALIGNED:
    case DOOR_OPEN:
    case SUCCESS:
        break;
    default:
        // In any other state an open door switches the tick straight to DOOR_OPEN as a fresh
        // entry, so the abandoned state's step never runs. DOOR_OPEN then finishes with exit code
        // 33.
        if (!isChamberDoorClosed(true)) {
            state = DOOR_OPEN;
            onEntry = true;
            // Setting prevState as well means the exit check below does not log the abandoned
            // state.
            prevState = state;
        }
        break;
    }
    if (onEntry && !logsItself(state))
        logState(state, "entry");
    runState(msg, exitCode);
    // Exit lines are written only while the machine is still running and only when the step
    // changed the state, so a finishing tick writes none.
    if (result == FSM_RUNNING && state != prevState && !logsItself(prevState))
        logState(prevState, "exit");
    return result;
}

// The groups follow the state numbers. Anything not listed, including NONE and unknown values,
// goes to runEnding, whose default treats it as a bad state.
void PostFsm::runState(e_msg msg, int& exitCode)
{
    switch (state) {
    case RELEASE:
    case ENABLE:
    case WAIT_FOR_ENABLE:
    case INIT:
    case PRE_HOME:
    case BYPASS:
    case POST_TUBECHECK:
    case HOME2:
    case CAPTURE_ROTOR1:
    case RELEASE_ROTOR1:
    case CAPTURE_ROTOR2:
    case RELEASE_ROTOR2:
        runPreparation(msg);
        break;
    case RESTART:
    case RESTART_CAPTURE:
    case RESTART_DISABLE:
    case REMOVE_TUBE:
    case DOOR_CHK:
    case POST_MENU:
        runTubeRemoval(msg);
        break;
    case SPEED_CHECK_BYPASS:
    case SPEED_CHECK:
    case ABORT:
    case SPEED_CHECK_REINDEX:
    case CAL_CHK_BYPASS:
    case CAL_CHK:
    case CAL_CHK_PASS:
    case CAL_CHK_PRINT:
    case HOME:
    case CAPTURE_END:
    case DISABLE_MOTOR:
        runChecks(msg);
        break;
    default:
        runEnding(msg, exitCode);
        break;
    }
}

void PostFsm::finish(int code, int& exitCode)
{
    exitCode = code;
    result = FSM_DONE;
}

bool PostFsm::lidShut() const
{
    // Zero means shut. The acquire load makes a status stored by another thread visible together
    // with the writes made before it.
    return oxel->lidSwitches->status.load(std::memory_order_acquire) == 0;
}

int PostFsm::homePosition() const
{
    return oxel->machineData->home;
}

void PostFsm::goHome()
{
    // The target comes from the machine data's home and the hold time is the instrument default;
    // callers poll commandComplete(GoToPosition) to see it finish.
    oxel->motor->command(Motor::GoToPosition, homePosition(), Oxel::DEFAULT_HOME_HOLD_TIME);
}

// States 2 to 9 and 16 to 19: the rotor and drive made ready, the tube check and the actuator's
// exercise.
void PostFsm::runPreparation(e_msg msg)
{
    Motor* motor = oxel->motor;
    switch (state) {
    case RELEASE:
        state = releaseRotor(RELEASE, onEntry, ENABLE);
        break;
    case ENABLE:
        // The state advances only when command returns true; otherwise the same Enable is sent
        // again on the next tick.
        if (motor->command(Motor::Enable, 0, 0))
            state = WAIT_FOR_ENABLE;
        break;
    case WAIT_FOR_ENABLE:
        if (motor->commandComplete(Motor::Enable))
            state = INIT;
        break;
    case INIT:
        // The index capture is commanded once, and later ticks only poll for its completion.
        if (onEntry) {
            motor->command(Motor::CaptureIndex, 0, 0);
            oxel->lcd->display_SYSTEM_CHECK();
            oxel->lcd->update();
        }
        if (motor->commandComplete(Motor::CaptureIndex)) {
            // Homing starts on the same tick the index capture completes, and PRE_HOME waits for
            // it.
            goHome();
            state = PRE_HOME;
        }
        break;
    case PRE_HOME:
        if (motor->commandComplete(Motor::GoToPosition))
            state = BYPASS;
        break;
    case BYPASS:
        // With postBypass set, the tube check, actuator exercise, speed check and label check are
        // all skipped and the test goes straight to HOME.
        state = chkBypass(postBypass, HOME, POST_TUBECHECK);
        break;
    case POST_TUBECHECK:
        if (onEntry) {
            // A finding of no tube continues to HOME2, and a tube that is not empty goes to
            // RESTART for removal.
            transitionMap = std::make_unique<QMap<int, int>>(
                QMap<int, int>{{PostTubeCheckFsm::NO_TUBE, HOME2}, {PostTubeCheckFsm::NOT_EMPTY, RESTART}});
            child = new PostTubeCheckFsm(oxel);
        }
        state = doChildFsm(msg, state, child);
        break;
    case HOME2:
        if (onEntry)
            goHome();
        if (motor->commandComplete(Motor::GoToPosition))
            state = CAPTURE_ROTOR1;
        break;
    case CAPTURE_ROTOR1:
        // Two capture and release cycles exercise the actuator before the speed check.
        state = captureRotor(CAPTURE_ROTOR1, onEntry, RELEASE_ROTOR1);
        break;
    case RELEASE_ROTOR1:
        state = releaseRotor(RELEASE_ROTOR1, onEntry, CAPTURE_ROTOR2);
        break;
    case CAPTURE_ROTOR2:
        state = captureRotor(CAPTURE_ROTOR2, onEntry, RELEASE_ROTOR2);
        break;
    case RELEASE_ROTOR2:
        state = releaseRotor(RELEASE_ROTOR2, onEntry, SPEED_CHECK_BYPASS);
        break;
    }
}

// States 10 to 15: a tube was found. The rotor is captured, the drive disabled and the lid
// opened; the operator removes the tube, presses the run button and shuts the lid, and the self
// test starts over.
void PostFsm::runTubeRemoval(e_msg msg)
{
    OxelLcd* lcd = oxel->lcd;
    switch (state) {
    case RESTART:
        if (onEntry)
            goHome();
        if (oxel->motor->commandComplete(Motor::GoToPosition))
            state = RESTART_CAPTURE;
        break;
    case RESTART_CAPTURE:
        if (onEntry)
            logState(RESTART_CAPTURE, "entry");
        state = captureRotor(RESTART_CAPTURE, onEntry, RESTART_DISABLE);
        break;
    case RESTART_DISABLE:
        // Disable is commanded once, and openChamberDoor is then polled each tick until it reports
        // success.
        if (onEntry)
            oxel->motor->command(Motor::Disable, 0, 0);
        if (openChamberDoor())
            state = REMOVE_TUBE;
        break;
    case REMOVE_TUBE:
        if (onEntry) {
            lcd->display_REMOVE_AND_PRESS_win();
            lcd->update();
        }
        // Only the run button leaves this state. The window is closed first so that DOOR_CHK
        // starts without it.
        if (msg == RUN_BUTTON) {
            lcd->close_lcdwin();
            lcd->update();
            state = DOOR_CHK;
        }
        break;
    case DOOR_CHK: {
        const bool shut = lidShut();
        if (onEntry) {
            // This is set on every entry, so a value left over from an earlier self test is never
            // read. It records whether this entry drew the close-door window.
            clrWin = !shut;
            if (!shut) {
                lcd->display_CLOSE_DOOR_win(false);
                lcd->update();
            }
        } else if (shut) {
            if (clrWin) {
                lcd->close_lcdwin();
                lcd->update();
            }
            clrWin = false;
            state = RELEASE;
        }
        // This check comes after the shut check, so run or escape wins on a tick when both happen
        // and the state becomes POST_MENU.
        if (msg == RUN_BUTTON || msg == ESCAPE) {
            if (clrWin) {
                lcd->close_lcdwin();
                lcd->update();
                clrWin = false;
            }
            state = POST_MENU;
        }
        break;
    }
    case POST_MENU:
        if (onEntry) {
            // Leaving the menu returns to the door wait.
            transitionMap = std::make_unique<QMap<int, int>>(QMap<int, int>{{MenuFsm::EXIT_CODE, DOOR_CHK}});
            child = new MenuFsm(oxel);
        }
        state = doChildFsm(msg, state, child);
        // The screen is redrawn only on the tick the menu hands control back.
        if (state == DOOR_CHK) {
            oxel->lcd->clear();
            oxel->lcd->display_SYSTEM_CHECK();
            oxel->lcd->update();
        }
        break;
    }
}

// States 20 to 32: the speed check, the label check and the record.
void PostFsm::runChecks(e_msg msg)
{
    Motor* motor = oxel->motor;
    PostData& record = oxel->postData;
    switch (state) {
    case SPEED_CHECK_BYPASS:
        state = chkBypass(speedCheckBypass, CAL_CHK_BYPASS, SPEED_CHECK);
        break;
    case SPEED_CHECK:
        if (onEntry)
            motor->command(Motor::RunSpeedCheck, 0, 0);
        if (motor->speedCheckError())
            state = ABORT;
        // Completion is tested last, so it decides the state when an error and completion are both
        // reported on one tick.
        if (motor->commandComplete(Motor::RunSpeedCheck))
            state = SPEED_CHECK_REINDEX;
        break;
    case ABORT:
        // Nothing in this group moves the machine out of ABORT; only the door check in fsm does.
        if (onEntry)
            emit fault(e_fault(207), LOC_FULL);
        break;
    case SPEED_CHECK_REINDEX:
        // The index is captured again after the speed check, before the label check.
        if (onEntry)
            motor->command(Motor::CaptureIndex, 0, 0);
        if (motor->commandComplete(Motor::CaptureIndex))
            state = CAL_CHK_BYPASS;
        break;
    case CAL_CHK_BYPASS:
        // The bypass marks the record passed without taking an image.
        if (calImageBypass) {
            record.passed = true;
            state = HOME;
        } else {
            state = CAL_CHK;
        }
        break;
    case CAL_CHK:
        if (onEntry) {
            // The record keeps the unmapped path, and only CalFsm gets the path mapped through
            // PathRoot.
            const QString image = Oxel::IMAGE_STORAGE_PATH + QStringLiteral("cal.raw");
            record.latestCalImage = image;
            // Codes 1, 2, 3, 106 and CalFsm::ABORT all lead to HOME with the pass flag still
            // false. CAL_CHK_PRINT later sends those runs to CAL_CHK_FAIL whether or not printing
            // is on. Running out of repositions goes to the unaligned abort instead.
            transitionMap = std::make_unique<QMap<int, int>>(QMap<int, int>{
                {0, CAL_CHK_PASS},
                {1, HOME},
                {2, HOME},
                {3, HOME},
                {106, HOME},
                {CalFsm::ABORT, HOME},
                {CalFsm::REPOSITIONS_EXHAUSTED, CAL_CHK_UNALIGNED},
            });
            child = new CalFsm(oxel, record.cal, POST_CAL_IMAGE, PathRoot::map(image));
        }
        state = doChildFsm(msg, state, child);
        break;
    case CAL_CHK_PASS:
        record.passed = true;
        state = HOME;
        break;
    case CAL_CHK_PRINT:
        // With printing off, the pass flag alone picks the ending.
        if (!eqcPrintEnabled) {
            LOG_CON_FILE(LogLevel::INFO, QStringLiteral("EQC: Printing is turned off"));
            state = record.passed ? SUCCESS : CAL_CHK_FAIL;
            break;
        }
        if (onEntry) {
            // The ending is fixed from the pass flag at the entry tick, and the printer's FINISHED
            // code is the only exit that is mapped.
            transitionMap = std::make_unique<QMap<int, int>>(
                QMap<int, int>{{PrinterFsm::FINISHED, record.passed ? SUCCESS : CAL_CHK_FAIL}});
            child = new PrinterFsm(oxel, PrinterFsm::EQC_RESULTS);
        }
        state = doChildFsm(msg, state, child);
        break;
    case HOME:
        if (onEntry) {
            goHome();
            // The record is written once per pass through HOME, before the rotor is captured and
            // the drive disabled.
            record.update();
        }
        if (motor->commandComplete(Motor::GoToPosition))
            state = CAPTURE_END;
        break;
    case CAPTURE_END:
        state = captureRotor(CAPTURE_END, onEntry, DISABLE_MOTOR);
        break;
    case DISABLE_MOTOR:
        if (onEntry)
            motor->command(Motor::Disable, 0, 0);
        if (motor->isDisabled())
            state = calImageBypass || postBypass ? SUCCESS : CAL_CHK_PRINT;
        break;
    }
}

// States 27, 28, 33, 35 and 36: the failed label check's abort sequences and the endings; any
// other value is a bad state.
void PostFsm::runEnding(e_msg msg, int& exitCode)
{
    switch (state) {
    case CAL_CHK_FAIL:
    case CAL_CHK_UNALIGNED:
        if (onEntry) {
            // On entry, both label failures put their fault at the front of the record, write the
            // record and start an abort child. The unaligned case also re-homes before the lid is
            // popped.
            if (state == CAL_CHK_FAIL) {
                logFail(e_fault(708));
                startAbort(AbortFsm::STEP_POP_LID, e_fault(708), LOC_FULL);
            } else {
                logFail(e_fault(606));
                startAbort(AbortFsm::STEP_RE_HOME | AbortFsm::STEP_POP_LID, e_fault(606), LOC_FULL);
            }
        }
        state = doChildFsm(msg, state, child);
        break;
    case SUCCESS:
        // The lid is polled each tick, and the test finishes only once openChamberDoor reports it
        // open.
        if (openChamberDoor()) {
            const QString rule(40, QLatin1Char('-'));
            for (const QString& line : {QString(), rule, QStringLiteral("POST COMPLETE"), rule, QString()})
                Log::Instance()->logBoth(LogLevel::INFO, line);
            // Each exit code equals its state number: SUCCESS 35, FAILURE 36, DOOR_OPEN 33,
            // DISABLE 34.
            finish(SUCCESS, exitCode);
        }
        break;
    case FAILURE:
        finish(FAILURE, exitCode);
        break;
    case DOOR_OPEN:
        finish(DOOR_OPEN, exitCode);
        break;
    default:
        // This is reached, for example, when fsm runs before init while the state is still NONE.
        // It logs the value, records and raises the fault, and exits with DISABLE, which is 34.
        LOG_CON_FILE(LogLevel::ERROR, QStringLiteral("STATE FAULT: Bad state = %1").arg(state));
        postFail(e_fault(806), LOC_FULL);
        finish(DISABLE, exitCode);
        break;
    }
}

void PostFsm::startAbort(unsigned steps, e_fault code, const QString& place)
{
    // The abort child's door-open code leads to exit 33 through DOOR_OPEN, and its finished code
    // leads to exit 36 through FAILURE.
    transitionMap = std::make_unique<QMap<int, int>>(
        QMap<int, int>{{AbortFsm::DOOR_OPEN, DOOR_OPEN}, {AbortFsm::FINISHED, FAILURE}});
    child = new AbortFsm(oxel, steps, code, place);
}

void PostFsm::logFail(e_fault code)
{
    PostData& record = oxel->postData;
    record.prependError(int(code));
    record.passed = false;
    record.update();
}

void PostFsm::postFail(e_fault code, const QString& place)
{
    // The failure is written to the record before the fault signal goes out.
    logFail(code);
    emit fault(code, place);
}
