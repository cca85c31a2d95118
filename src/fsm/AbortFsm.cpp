// The abort machine: brings the instrument to a safe state with the steps its caller chooses.
#include "fsm/AbortFsm.h"

#include "Log.h"
#include "Oxel.h"
#include "machine/OxelActuator.h"
#include "machine/OxelCamera.h"
#include "machine/OxelLamp.h"
#include "machine/motor/Motor.h"
#include "oxeldata/MachineData.h"

// The mask is stored as given; init expands it and builds the step list. A faultAtEnd of NO_FAULT
// raises nothing at the end.
AbortFsm::AbortFsm(Oxel* oxel, unsigned steps, e_fault faultAtEnd_, QString location_)
    : FsmBase(oxel, nullptr), stepMask(steps), faultAtEnd(faultAtEnd_), location(std::move(location_))
{
    setObjectName(QStringLiteral("AbortFsm"));
    LOG_TRACE_BEGIN();
    LOG_TRACE_END();
}

void AbortFsm::init()
{
    check_DRAM_FreeMemory(LOC_FULL);
    // Re-homing implies a drive abort, so the drive is always aborted before it is re-enabled. For
    // example, steps = 4 builds [102, 103, 104, 105, 106, 107, 109].
    if (stepMask & STEP_RE_HOME)
        stepMask |= STEP_ABORT_DRIVE;
    stateList.clear();
    if (stepMask & STEP_CAMERA)
        stateList.append(ABORT_CAMERA);
    if (stepMask & STEP_ABORT_DRIVE)
        stateList.append(ABORT_DISABLE);
    if (stepMask & STEP_RE_HOME)
        stateList.append({RE_ENABLE, RE_INDEX, HOME, CAPTURE, DISABLE});
    if (stepMask & STEP_POP_LID)
        stateList.append(POP_LID);
    // An empty mask still aborts the drive: steps = 0 gives [102, 109].
    if (stateList.isEmpty())
        stateList.append(ABORT_DISABLE);
    stateList.append(FINISHED);
    stateIndex = 0;
    state = stateList.first();
    // No state has the value 100, so the first tick after init always counts as an entry,
    // including on a re-run.
    prevState = 100;
    // This is set again because POP_LID clears it, and a re-run must use the open-lid fault again.
    throwOpenDoorFault = true;
}

void AbortFsm::nextState()
{
    // The last entry is always FINISHED, so once there the index stops advancing and further calls
    // keep FINISHED.
    if (stateIndex >= stateList.size() - 1) {
        state = FINISHED;
        return;
    }
    state = stateList[++stateIndex];
}

FsmBase::e_fsm_result AbortFsm::fsm(e_msg, int& exitCode)
{
    result = FSM_RUNNING;
    onEntry = state != prevState;
    prevState = state;
    // While the rotor is worked on, an open lid ends the sequence before the step's own work.
    if (state >= ABORT_DISABLE && state <= DISABLE && !isChamberDoorClosed(throwOpenDoorFault)) {
        LOG_FILE(LogLevel::TRACE, QStringLiteral("state < FINISHED && "));
        // DOOR_OPEN is never left. runStep ends the machine in this same tick, and faultAtEnd is
        // not raised on this path.
        state = DOOR_OPEN;
        onEntry = true;
    }
    runStep(exitCode);
    return result;
}

void AbortFsm::runStep(int& exitCode)
{
    if (onEntry && state != DOOR_OPEN)
        LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("%1: on entry").arg(stateName(state)));
    Motor* motor = oxel->motor;
    switch (state) {
    case ABORT_CAMERA:
        oxel->camera->abortImageAcquisition();
        oxel->lamp->off();
        nextState();
        break;
    case ABORT_DISABLE:
        if (onEntry)
            motor->command(Motor::Abort, 0, 0);
        awaitCommand(Motor::Abort);
        break;
    case RE_ENABLE:
        if (onEntry)
            motor->command(Motor::Enable, 0, 0);
        awaitCommand(Motor::Enable);
        break;
    case RE_INDEX:
        if (onEntry)
            motor->command(Motor::CaptureIndex, 0, 0);
        awaitCommand(Motor::CaptureIndex);
        break;
    case HOME:
        if (onEntry)
            motor->command(Motor::GoToPosition, oxel->machineData->home, OxelActuator::CAPTURE_HOLD_TIME);
        awaitCommand(Motor::GoToPosition);
        break;
    case CAPTURE:
        if (onEntry)
            oxel->actuator->capture();
        // CAPTURE polls the actuator's atomic state and advances only once it reads CAPTURED.
        if (oxel->actuator->state.load() == OxelActuator::CAPTURED)
            nextState();
        break;
    case DISABLE:
        if (onEntry)
            motor->command(Motor::Disable, 0, 0);
        awaitCommand(Motor::Disable);
        break;
    case POP_LID:
        if (onEntry) {
            // The flag stays false until the next init. openChamberDoor runs twice on the entry
            // tick, and the step advances only on a tick where it returns true.
            throwOpenDoorFault = false;
            LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("throwOpenDoorFault = %1").arg(int(throwOpenDoorFault)));
            openChamberDoor();
        }
        LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("throwOpenDoorFault = %1").arg(int(throwOpenDoorFault)));
        if (openChamberDoor()) {
            LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("%1: on exit").arg(stateName(POP_LID)));
            nextState();
        }
        break;
    case FINISHED:
        // FINISHED emits faultAtEnd each time it runs and ends with FSM_DONE and exit code 109.
        if (faultAtEnd != NO_FAULT)
            emit fault(faultAtEnd, location);
        exitCode = FINISHED;
        result = FSM_DONE;
        break;
    case DOOR_OPEN:
        LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("%1: on entry").arg(stateName(DOOR_OPEN)));
        exitCode = DOOR_OPEN;
        result = FSM_DONE;
        LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("%1: on exit").arg(stateName(DOOR_OPEN)));
        break;
    }
}

void AbortFsm::awaitCommand(int command)
{
    // The int is cast back to Motor::MotorCommand. awaitCommand only advances; it never resends
    // the command.
    if (oxel->motor->commandComplete(Motor::MotorCommand(command)))
        nextState();
}

QString AbortFsm::stateName(int state)
{
    switch (state) {
    case ABORT_CAMERA: return QStringLiteral("ABORT_CAMERA");
    case ABORT_DISABLE: return QStringLiteral("ABORT_DISABLE");
    case RE_ENABLE: return QStringLiteral("RE_ENABLE");
    case RE_INDEX: return QStringLiteral("RE_INDEX");
    case HOME: return QStringLiteral("HOME");
    case CAPTURE: return QStringLiteral("CAPTURE");
    case DISABLE: return QStringLiteral("DISABLE");
    case POP_LID: return QStringLiteral("POP_LID");
    case FINISHED: return QStringLiteral("FINISHED");
    case DOOR_OPEN: return QStringLiteral("DOOR_OPEN");
    }
    // A value that is not a state is logged as its number.
    return QString::number(state);
}
