// The fault machine: takes the pending fault over and makes the instrument safe by its type.
#include "fsm/FaultFsm.h"

#include "Log.h"
#include "Oxel.h"
#include "fsm/AbortFsm.h"
#include "machine/FaultHandler.h"
#include "machine/OxelCamera.h"
#include "machine/OxelLamp.h"
#include "machine/lcd/OxelLcd.h"
#include "machine/motor/Motor.h"

namespace {
// These codes are compared with the fault code taken from the handler.
constexpr e_fault DOOR_OPEN_FAULT = e_fault(603);
constexpr e_fault RUN_ABORTED = e_fault(607);
constexpr e_fault RUN_ABORTED_DISCARD = e_fault(608);
constexpr e_fault BAD_STATE_FAULT = e_fault(808);
}  // namespace

// The base gets no parent, so only the log's parent line is left out.
FaultFsm::FaultFsm(Oxel* oxel) : FsmBase(oxel, nullptr)
{
    setObjectName(QStringLiteral("FaultFsm"));
    LOG_TRACE_BEGIN();
    LOG_TRACE_END();
}

// Returns whether the pointer is non-null. The 801 text is the missing-device text followed
// directly by the place.
bool FaultFsm::present(const void* device, const char* missing, const QString& place)
{
    if (!device)
        emit fault(e_fault(801), QLatin1String(missing) + place);
    return device;
}

void FaultFsm::init()
{
    LOG_TRACE_BEGIN();
    check_DRAM_FreeMemory(LOC_FULL);
    FaultHandler* faults = oxel->faultHandler;
    if (present(faults, "oxel->faultHandler = NULL  ", LOC_FULL)) {
        // Taken and cleared in one step: a fault raised on a link thread meanwhile stays current
        // for the machine's next look. The type is the catalogue's for the code taken, so code and
        // type always belong together.
        code = faults->take_fault();
        const e_fault_type type = faults->getErrorType(code);
        // The fault type is stored as the state unchanged, and the switch in fsm picks the
        // handling by that value.
        if (type == ::FAULT_RECOVERABLE || type == ::FAULT_DISABLE_DEVICE || type == ::FAULT_EXCEPTION) {
            state = type;
        } else {
            // The state keeps its earlier value here. On a first init that value is
            // ABORT_COMPLETE, so the machine clears the fault and ends fit to run.
            logBadState(type);
            emit fault(BAD_STATE_FAULT, LOC_FULL);
        }
        faultText = faults->get_error_description(code);
    }
    // No state has the value 0, so the next tick counts as an entry tick.
    prevState = 0;
    showRecoverableScreen = true;
    LOG_TRACE_END();
}

FsmBase::e_fsm_result FaultFsm::fsm(e_msg msg, int& exitCode)
{
    result = FSM_RUNNING;
    // A state counts as entered on the first tick it differs from the previous tick's state,
    // including after a change made during that earlier tick.
    onEntry = state != prevState;
    prevState = state;
    if (onEntry && state >= FAULT_RECOVERABLE && state <= DID_DOOR_OPEN)
        LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("%1: on entry").arg(stateName(state)));
    FaultHandler* faults = oxel->faultHandler;
    switch (state) {
    case FAULT_RECOVERABLE:
        if (!present(faults, "oxel->faultHandler = NULL  ", LOC_FULL))
            break;
        if (onEntry) {
            // The debounce is set up only on entry; after that it is only updated once per tick.
            faults->init_recoverable_fault_debounce();
            if (present(oxel->lcd, "oxel->lcd = NULL  ", LOC_FULL)) {
                oxel->lcd->reinitialize();
                oxel->lcd->display_ABORTING(ONLY_PRINT_ABORTING);
                oxel->lcd->update();
            }
        }
        // The handler's last fault type is checked on every tick. A completed debounce later in
        // the same tick still overrides this choice with ABORT.
        if (faults->get_last_fault_type() == FAULT_DISABLE_DEVICE) {
            LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("FAULT_RECOVERABLE: CHECK NONRECOVERABLE"));
            state = FAULT_NONRECOVERABLE;
        }
        faults->update_recoverable_fault_debounce();
        if (faults->recoverable_fault_debounce_completed())
            state = ABORT;
        break;
    case FAULT_NONRECOVERABLE:
        // Ends the machine on the first tick in this state.
        stopAndShowSystemError(exitCode);
        break;
    case FAULT_EXCEPTION:
        // Only 607 and 608 have an abort screen; any other code raises 808 inside displayMsg.
        displayMsg(code);
        LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("FAULT_EXCEPTION: PROCESSING"));
        state = ABORT;
        break;
    case ABORT:
        if (onEntry)
            startAbort();
        // On the entry tick the child is only initialised, so ABORT lasts at least two ticks. An
        // exit code missing from the map yields UNMAPPED_STATE, which reaches the default branch.
        // An empty child slot returns NO_CHILD_STATE, whose value 2 is FAULT_NONRECOVERABLE.
        state = doChildFsm(msg, state, abortFsm);
        break;
    case ABORT_COMPLETE:
        if (present(faults, "oxel->faultHandler = NULL  ", LOC_FULL)) {
            // Clears the registry's fault and accepts faults again, which startAbort or the
            // disabling step had held off.
            faults->clear_fault();
            faults->ignore_faults = false;
        }
        exitCode = FIT_TO_RUN;
        result = FSM_DONE;
        LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("%1: on exit").arg(stateName(state)));
        break;
    case ABORT_DOOR_OPEN:
        // The lid was found open while the rotor was being made safe: an open door disables the
        // instrument, as it does wherever else it is found.
        code = DOOR_OPEN_FAULT;
        if (faults)
            faultText = faults->get_error_description(code);
        state = FAULT_NONRECOVERABLE;
        break;
    case OPEN_DOOR:
        if (onEntry && showRecoverableScreen && present(oxel->lcd, "oxel->lcd = NULL  ", LOC_FULL)) {
            oxel->lcd->reinitialize();
            oxel->lcd->display_SYSTEM_RECOV_ERROR(code, faultText.toLatin1().constData());
            oxel->lcd->update();
        }
        // Waits here, tick after tick, until the operator presses the bumper bar. That press makes
        // the first door poll.
        if (msg == BUMPER_BAR) {
            openChamberDoor();
            state = DID_DOOR_OPEN;
        }
        break;
    case DID_DOOR_OPEN:
        // Polling goes on each tick until openChamberDoor reports the door open.
        if (openChamberDoor())
            state = ABORT_COMPLETE;
        break;
    default:
        logBadState(state);
        emit fault(BAD_STATE_FAULT, LOC_FULL);
        break;
    }
    return result;
}

void FaultFsm::stopAndShowSystemError(int& exitCode)
{
    LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("FAULT_NONRECOVERABLE: --- THE END"));
    // Further faults are held off first, so stopping the devices cannot start another fault
    // course.
    if (present(oxel->faultHandler, "oxel->faultHandler = NULL  ", LOC_FULL))
        oxel->faultHandler->ignore_faults = true;
    if (present(oxel->lamp, "oxel->lamp = NULL  ", LOC_FULL))
        oxel->lamp->off();
    if (present(oxel->camera, "oxel->camera = NULL  ", LOC_FULL))
        oxel->camera->abortImageAcquisition();
    if (present(oxel->motor, "oxel->centrifuge = NULL  ", LOC_FULL))
        oxel->motor->command(Motor::Abort, 0, 0);
    if (present(oxel->lcd, "oxel->lcd = NULL  ", LOC_FULL)) {
        oxel->lcd->reinitialize();
        oxel->lcd->display_SYSTEM_ERROR(code, faultText.toLatin1().constData());
        oxel->lcd->update();
    }
    // Because the machine ends in DISABLED, the devices stay stopped and the error screen stays
    // up.
    exitCode = DISABLED;
    result = FSM_DONE;
}

void FaultFsm::startAbort()
{
    bool popLatch = false;
    if (present(oxel->faultHandler, "oxel->faultHandler = NULL  ", LOC_FULL)) {
        oxel->faultHandler->ignore_faults = true;
        // The handler's latch answer for this code selects the abort steps and where FINISHED
        // leads.
        popLatch = oxel->faultHandler->pop_latch(code);
    }
    // With the latch flag the whole sequence runs and opens the lid; without it the lid stays
    // shut until the operator asks for it.
    const unsigned steps = popLatch ? AbortFsm::STEP_CAMERA | AbortFsm::STEP_ABORT_DRIVE | AbortFsm::STEP_RE_HOME |
                                          AbortFsm::STEP_POP_LID
                                    : AbortFsm::STEP_RE_HOME;
    // Created on ABORT's entry tick; doChildFsm initialises it in the same tick.
    abortFsm = new AbortFsm(oxel, steps, NO_FAULT, LOC_FULL);
    // A fresh map for each abort. checkResult resets it once the child is done.
    transitionMap = std::make_unique<QMap<int, int>>();
    transitionMap->insert(AbortFsm::DOOR_OPEN, ABORT_DOOR_OPEN);
    transitionMap->insert(AbortFsm::FINISHED, popLatch ? ABORT_COMPLETE : OPEN_DOOR);
}

void FaultFsm::displayMsg(int faultCode)
{
    // Cleared before the LCD check, so the recoverable-error screen stays suppressed even when
    // there is no LCD.
    showRecoverableScreen = false;
    if (!present(oxel->lcd, "oxel->lcd = NULL  ", LOC_FULL))
        return;
    oxel->lcd->reinitialize();
    if (faultCode == RUN_ABORTED) {
        oxel->lcd->display_ABORTING(3);
    } else if (faultCode == RUN_ABORTED_DISCARD) {
        oxel->lcd->display_ABORTING_DISCARD();
    } else {
        // Logs the current state, not the fault code, before raising 808.
        logBadState(state);
        emit fault(BAD_STATE_FAULT, LOC_FULL);
    }
    oxel->lcd->update();
}

void FaultFsm::logBadState(int value)
{
    LOG_CON_FILE(LogLevel::ERROR, QStringLiteral("STATE FAULT: Bad state = %1").arg(value));
}

QString FaultFsm::stateName(int state)
{
    switch (state) {
    case FAULT_RECOVERABLE: return QStringLiteral("FAULT_RECOVERABLE");
    case FAULT_NONRECOVERABLE: return QStringLiteral("FAULT_NONRECOVERABLE");
    case FAULT_EXCEPTION: return QStringLiteral("FAULT_EXCEPTION");
    case ABORT: return QStringLiteral("ABORT");
    case ABORT_COMPLETE: return QStringLiteral("ABORT_COMPLETE");
    case ABORT_DOOR_OPEN: return QStringLiteral("ABORT_DOOR_OPEN");
    case OPEN_DOOR: return QStringLiteral("OPEN_DOOR");
    case DID_DOOR_OPEN: return QStringLiteral("DID_DOOR_OPEN");
    }
    // Values outside the eight states, such as UNMAPPED_STATE, appear as their number.
    return QString::number(state);
}
