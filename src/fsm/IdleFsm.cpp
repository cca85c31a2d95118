// The idle machine: the instrument ready, waiting for the operator.
#include "fsm/IdleFsm.h"

#include "Keyboard.h"
#include "Log.h"
#include "Oxel.h"
#include "machine/OxelLamp.h"
#include "machine/OxelLid.h"
#include "machine/lcd/OxelLcd.h"

// The null second argument to FsmBase is passed the same way by every child machine here; only the
// top machine passes itself.
IdleFsm::IdleFsm(Oxel* oxel) : FsmBase(oxel, nullptr)
{
    setObjectName(QStringLiteral("IdleFsm"));
    LOG_TRACE_BEGIN();
    LOG_TRACE_END();
}

void IdleFsm::init()
{
    LOG_TRACE_BEGIN();
    // The result is not used: a shortage reports its fault, but the ready screen is still drawn
    // and the machine still starts.
    check_DRAM_FreeMemory(LOC_FULL);
    LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("PRESS THE START BUTTON"));
    oxel->lcd->display_SYSTEM_READY();
    oxel->lcd->update();
    oxel->lamp->off();
    oxel->keyboard->allowFirstKeyEvent();
    oxel->checkStorage();
    // All states start at 2, so prevState 0 makes the first tick WAITING's entry tick.
    prevState = 0;
    state = WAITING;
    LOG_TRACE_END();
}

FsmBase::e_fsm_result IdleFsm::fsm(e_msg msg, int& exitCode)
{
    // A due self test comes first, in every state; the tick's message is then dropped.
    if (oxel->postDue) {
        LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("Running POST"));
        // Clearing the flag consumes the request once. Because the state is set before the switch,
        // POST_TIMER_EXPIRED runs on this same tick and the machine ends with 1 at once.
        oxel->postDue = false;
        state = POST_TIMER_EXPIRED;
    }
    // Reset on every tick; only handleMessage or POST_TIMER_EXPIRED turn it into FSM_DONE.
    result = FSM_RUNNING;
    onEntry = state != prevState;
    prevState = state;
    switch (state) {
    case WAITING:
        handleMessage(msg, exitCode);
        break;
    case DID_DOOR_OPEN:
        if (onEntry)
            LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("%1: on entry").arg(QStringLiteral("DID_DOOR_OPEN")));
        // openChamberDoor returns false while the lid switches read 0, retrying the latch, and
        // true once they read non-zero.
        if (openChamberDoor())
            state = WAITING;
        break;
    case POST_TIMER_EXPIRED:
        if (onEntry)
            LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("%1: on entry").arg(QStringLiteral("POST_TIMER_EXPIRED")));
        oxel->lcd->clear();
        exitCode = EXIT_POST_DUE;
        result = FSM_DONE;
        break;
    // The state is left as it is, so the fault is emitted again on each tick while the result
    // stays FSM_RUNNING.
    default:
        LOG_CON_FILE(LogLevel::ERROR, QStringLiteral("STATE FAULT: Bad state = %1").arg(state));
        emit fault(e_fault(811), LOC_FULL);
        break;
    }
    return result;
}

void IdleFsm::handleMessage(e_msg msg, int& exitCode)
{
    // A status of 0 means closed, the same test isChamberDoorClosed makes; it is read once per
    // message.
    const bool lidClosed = oxel->lidSwitches->status.load(std::memory_order_acquire) == 0;
    switch (msg) {
    case RUN_BUTTON:
        LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("RUN_BUTTON"));
        if (!lidClosed) {
            LOG_CON_FILE(LogLevel::INFO, QStringLiteral("IDLE: Run button ignored --- lid open"));
            break;
        }
        for (const QString& line : {QString(), QString(40, QLatin1Char('-')), QStringLiteral("RUN SAMPLE"),
                                    QString(40, QLatin1Char('-')), QString()})
            LOG_CON_FILE(LogLevel::INFO, line);
        exitCode = EXIT_RUN_SAMPLE;
        result = FSM_DONE;
        break;
    case BUMPER_BAR:
        LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("BUMPER_BAR"));
        if (lidClosed) {
            LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("BUMPER_BAR - LID CLOSED"));
            // This first call, with the lid closed, opens the latch and sleeps 1000 ms of machine
            // time before returning false. DID_DOOR_OPEN then keeps polling until the lid reads
            // open. A bumper bar with the lid already open does nothing.
            openChamberDoor();
            state = DID_DOOR_OPEN;
        }
        break;
    case ESCAPE:
        exitCode = EXIT_MENU;
        result = FSM_DONE;
        break;
    case KYBD_FIRST_KEY:
        exitCode = EXIT_KEYBOARD;
        result = FSM_DONE;
        break;
    // NO_MSG and every other message (Up, Down, Enter, MOTOR_STEP, ...) are dropped without
    // changing state.
    default:
        break;
    }
}
