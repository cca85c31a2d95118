// The centrifuge run machine: one mix, spin and stop profile of the rotor with its countdown.
#include "fsm/RunProfileFsm.h"

#include "Log.h"
#include "Oxel.h"
#include "machine/SystemInfo.h"
#include "machine/lcd/OxelLcd.h"
#include "machine/motor/Motor.h"

RunProfileFsm::RunProfileFsm(Oxel* oxel, bool quiet_) : FsmBase(oxel, nullptr), quiet(quiet_), timeDisplay(oxel)
{
    LOG_TRACE_BEGIN();
    LOG_TRACE_END();
}

RunProfileFsm::~RunProfileFsm() = default;

void RunProfileFsm::init()
{
    LOG_TRACE_BEGIN();
    check_DRAM_FreeMemory(LOC_FULL);
    spinReached = false;
    aborted = false;
    state = START_PROFILE;
    // prevState 0 is no state, so the first tick logs START_PROFILE's entry and sends the run
    // command.
    prevState = 0;
    LOG_TRACE_END();
}

QString RunProfileFsm::stateName(int state)
{
    switch (state) {
    case START_PROFILE: return QStringLiteral("START_PROFILE");
    case MIX: return QStringLiteral("MIX");
    case CENTRIFUGE: return QStringLiteral("CENTRIFUGE");
    case STOPPING: return QStringLiteral("STOPPING");
    case FINISHED: return QStringLiteral("FINISHED");
    case ERROR_SPEED: return QStringLiteral("ERROR_SPEED");
    case ABORT: return QStringLiteral("ABORT");
    }
    // An unknown value is shown as its number, for example "9".
    return QString::number(state);
}

void RunProfileFsm::logState(int which, const char* when)
{
    LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("%1: on %2").arg(stateName(which), QLatin1String(when)));
}

void RunProfileFsm::checkStartOfNextStep(e_msg msg, e_state next, const QString& name)
{
    // Only the drive's step message advances the phase; any other message leaves the state as it
    // is.
    if (msg != MOTOR_STEP)
        return;
    LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("%1: on exit").arg(name));
    state = next;
}

void RunProfileFsm::displayTime(const QString&)
{
    // The name argument is not used; the time comes from the drive on every call.
    timeDisplay.displayTimeRemaining(oxel->motor->runTimeRemaining());
}

bool RunProfileFsm::speedFailed()
{
    // On a speed error, the state becomes ERROR_SPEED and the caller skips the time display and
    // the step check for this tick.
    if (!oxel->motor->speedCheckError())
        return false;
    state = ERROR_SPEED;
    return true;
}

FsmBase::e_fsm_result RunProfileFsm::fsm(e_msg msg, int& exitCode)
{
    // The run button is looked at before the state's work, in every state.
    if (msg == RUN_BUTTON && !aborted) {
        LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("ABORTING !!!!"));
        aborted = true;
        state = ABORT;
    }
    result = FSM_RUNNING;
    onEntry = state != prevState;
    prevState = state;
    // Quiet mode's early ends log no entry.
    if (onEntry && !(quiet && (state == ERROR_SPEED || state == ABORT)))
        logState(state, "entry");
    const QString name = stateName(state);
    switch (state) {
    case START_PROFILE:
        if (onEntry)
            oxel->motor->command(Motor::RunProfile, 0, 0);
        checkStartOfNextStep(msg, MIX, name);
        break;
    case MIX:
        if (onEntry) {
            oxel->lcd->display_MIXING_CYCLE();
            oxel->lcd->update();
            // The run is counted once, on MIX's entry, whether or not the cycle completes.
            oxel->systemInfo->incrementRunCount();
            DPRINTF(LogLevel::DEBUG, " MIX: runCount = 0x%06x\n", unsigned(oxel->systemInfo->runCount));
        }
        if (speedFailed())
            break;
        displayTime(name);
        checkStartOfNextStep(msg, CENTRIFUGE, name);
        break;
    case CENTRIFUGE:
        if (onEntry) {
            oxel->lcd->display_CENTRIFUGE_CYCLE();
            oxel->lcd->update();
            // From here on, an abort raises 608 instead of 607.
            spinReached = true;
        }
        if (speedFailed())
            break;
        displayTime(name);
        checkStartOfNextStep(msg, STOPPING, name);
        break;
    case STOPPING:
        // Either the command completing or a further step message ends the stop; both lead to
        // FINISHED.
        if (oxel->motor->commandComplete(Motor::RunProfile)) {
            logState(STOPPING, "exit");
            state = FINISHED;
        }
        displayTime(name);
        checkStartOfNextStep(msg, FINISHED, name);
        break;
    case FINISHED:
        exitCode = FINISHED;
        result = FSM_DONE;
        logState(FINISHED, "exit");
        break;
    case ERROR_SPEED:
        // In quiet mode the machine ends on the first tick. In normal mode the fault is raised
        // once, on entry, and the machine stays in the state.
        if (quiet) {
            exitCode = ERROR_SPEED;
            result = FSM_DONE;
        } else if (onEntry) {
            aborted = true;
            emit fault(e_fault(207), LOC_FULL);
        }
        break;
    case ABORT:
        if (quiet) {
            exitCode = ABORT;
            result = FSM_DONE;
        } else if (onEntry) {
            aborted = true;
            emit fault(e_fault(spinReached ? 608 : 607), LOC_FULL);
        }
        break;
    default:
        LOG_CON_FILE(LogLevel::ERROR, QStringLiteral("STATE FAULT: Bad state = %1").arg(state));
        emit fault(e_fault(805), LOC_FULL);
        break;
    }
    return result;
}
