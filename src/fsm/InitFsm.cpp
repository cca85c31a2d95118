// The initialisation machine: puts the rotor back to rest and opens the lid.
#include "fsm/InitFsm.h"

#include "Log.h"
#include "Oxel.h"
#include "machine/OxelActuator.h"
#include "machine/motor/Motor.h"
#include "oxeldata/MachineData.h"

InitFsm::InitFsm(Oxel* oxel) : FsmBase(oxel, nullptr)
{
    setObjectName(QStringLiteral("InitFsm"));
    LOG_TRACE_BEGIN();
    LOG_TRACE_END();
}

void InitFsm::init()
{
    // The result is not used; the sequence starts even when memory is short.
    check_DRAM_FreeMemory(LOC_FULL);
    state = REENABLE;
    // prevState 0 makes the first tick REENABLE's entry tick, which sends the Enable command.
    prevState = 0;
}

// An empty name stands for any value outside the enum; fsm uses it as its bad-state test.
QString InitFsm::stateName(int state)
{
    switch (state) {
    case REENABLE: return QStringLiteral("REENABLE");
    case REINDEX: return QStringLiteral("REINDEX");
    case DID_DOOR_OPEN: return QStringLiteral("DID_DOOR_OPEN");
    case DISABLE_CENTRIFUGE: return QStringLiteral("DISABLE_CENTRIFUGE");
    case RECAPTURE: return QStringLiteral("RECAPTURE");
    case GO_HOME: return QStringLiteral("GO_HOME");
    case FINISHED: return QStringLiteral("FINISHED");
    default: return QString();
    }
}

// The message is ignored; each step is driven by polling the motor, the actuator or the lid on
// every tick.
FsmBase::e_fsm_result InitFsm::fsm(e_msg, int& exitCode)
{
    onEntry = state != prevState;
    prevState = state;
    const QString name = stateName(state);
    // The state is kept, so the fault repeats on each tick.
    if (name.isEmpty()) {
        LOG_CON_FILE(LogLevel::ERROR, QStringLiteral("STATE FAULT: Bad state = %1").arg(state));
        emit fault(e_fault(803), LOC_FULL);
        return FSM_RUNNING;
    }
    if (onEntry)
        LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("%1: on entry").arg(name));
    // Logged only on the REINDEX, GO_HOME, RECAPTURE and DISABLE_CENTRIFUGE transitions; REENABLE
    // and DID_DOOR_OPEN leave without it.
    const auto onExit = [&] { LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("%1: on exit").arg(name)); };
    Motor* motor = oxel->motor;
    switch (state) {
    case REENABLE:
        // Commands go out only on a state's entry tick; later ticks only poll, so each command is
        // sent once per entry.
        if (onEntry)
            motor->command(Motor::Enable, 0, 0);
        if (motor->commandComplete(Motor::Enable))
            state = REINDEX;
        break;
    case REINDEX:
        if (onEntry)
            motor->command(Motor::CaptureIndex, 0, 0);
        if (motor->commandComplete(Motor::CaptureIndex)) {
            onExit();
            // The order runs REENABLE, REINDEX, GO_HOME, RECAPTURE, DID_DOOR_OPEN,
            // DISABLE_CENTRIFUGE, FINISHED, which is not the numeric order of the enum.
            state = GO_HOME;
        }
        break;
    case GO_HOME:
        if (onEntry)
            motor->command(Motor::GoToPosition, oxel->machineData->home, Oxel::DEFAULT_HOME_HOLD_TIME);
        if (motor->commandComplete(Motor::GoToPosition)) {
            onExit();
            oxel->actuator->capture();
            state = RECAPTURE;
        }
        break;
    case RECAPTURE:
        if (onEntry)
            oxel->actuator->capture();
        if (oxel->actuator->state.load() == OxelActuator::CAPTURED) {
            onExit();
            // This call starts the latch opening; DID_DOOR_OPEN then polls until the lid reads
            // open.
            openChamberDoor();
            state = DID_DOOR_OPEN;
        }
        break;
    case DID_DOOR_OPEN:
        if (openChamberDoor())
            state = DISABLE_CENTRIFUGE;
        break;
    case DISABLE_CENTRIFUGE:
        if (onEntry)
            motor->command(Motor::Disable, 0, 0);
        if (motor->isDisabled()) {
            onExit();
            state = FINISHED;
        }
        break;
    case FINISHED:
        // EXIT_CODE equals FINISHED (7). The state stays FINISHED, so any further tick returns
        // FSM_DONE again.
        exitCode = EXIT_CODE;
        return FSM_DONE;
    }
    return FSM_RUNNING;
}
