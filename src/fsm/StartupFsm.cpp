// The start-up machine: what the top machine runs first, before the service loop starts.
#include "fsm/StartupFsm.h"

#include "Log.h"
#include "Oxel.h"
#include "machine/FaultHandler.h"
#include "machine/OxelCamera.h"
#include "machine/config/Config.h"
#include "machine/motor/Motor.h"

#include <QDebug>

StartupFsm::StartupFsm(Oxel* oxel) : FsmBase(oxel, nullptr)
{
    setObjectName(QStringLiteral("StartupFsm"));
    LOG_TRACE_BEGIN();
    LOG_TRACE_END();
}

void StartupFsm::init()
{
    LOG_TRACE_BEGIN();
    check_DRAM_FreeMemory(LOC_FULL);
    Config* config = oxel->config;
    // These flags land on the shared Oxel object, where other code reads them: TimeDisplay wraps
    // the minutes at 100 in burn-in, and the tube check reads calibrationAuto.
    oxel->burnIn = config->booleanValue(QStringLiteral("fsm.burnIn"), false);
    oxel->calibrationAuto = config->booleanValue(QStringLiteral("ryx.calibration.auto"), false);
    oxel->burnLabel = config->booleanValue(QStringLiteral("ryx.burn.label"), false);
    if (oxel->burnIn)
        LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("  ---- CENTRIFUGE BURN IN BEING PERFORMED ---- "));
    // State 1 against prevState 0 makes the first tick an entry, so state 1 is logged "on entry".
    state = MAKE_FAULT_CONNECTIONS;
    prevState = 0;
    // Falls back to TRACE when the key is missing.
    const QString logLevel = config->stringValue(QStringLiteral("log.logLevel"), QStringLiteral("TRACE"));
    qDebug() << "logLevel = " << logLevel;
    Log::Instance()->setLogLevel(logLevel);
    LOG_TRACE_END();
}

void StartupFsm::setFaultHandlerConnections()
{
    // Qt keeps repeated connections separately, so each call adds one more delivery of every fault
    // to the handler.
    connect(oxel->motor, &Motor::fault, oxel->faultHandler, &FaultHandler::generalFault);
    connect(oxel->camera, &OxelCamera::fault, oxel->faultHandler, &FaultHandler::generalFault);
}

// Values outside the enum, such as the gaps 5, 6 and 10, give an empty name, which fsm treats as a
// bad state.
QString StartupFsm::stateName(int state)
{
    switch (state) {
    case MAKE_FAULT_CONNECTIONS: return QStringLiteral("MAKE_FAULT_CONNECTIONS");
    case INITIALIZE_I2C0: return QStringLiteral("INITIALIZE_I2C0");
    case INITIALIZE_SENSORS: return QStringLiteral("INITIALIZE_SENSORS");
    case INITIALIZE_CENTRIFUGE: return QStringLiteral("INITIALIZE_CENTRIFUGE");
    case INITIALIZE_MENU: return QStringLiteral("INITIALIZE_MENU");
    case INITIALIZE_KYBD: return QStringLiteral("INITIALIZE_KYBD");
    case INITIALIZE_KEYS: return QStringLiteral("INITIALIZE_KEYS");
    case INITIALIZE_POSTDATA: return QStringLiteral("INITIALIZE_POSTDATA");
    case INITIALIZE_SAMPLEDATA: return QStringLiteral("INITIALIZE_SAMPLEDATA");
    case FINISHED: return QStringLiteral("FINISHED");
    default: return QString();
    }
}

FsmBase::e_fsm_result StartupFsm::fsm(e_msg, int& exitCode)
{
    result = FSM_RUNNING;
    // True on the first tick in a state: after state 4 moves to 7, the next tick sees 7 against 4
    // and logs the entry.
    onEntry = state != prevState;
    prevState = state;
    const QString name = stateName(state);
    // A bad state raises fault 804 on every tick and returns FSM_RUNNING with the state unchanged,
    // so the machine never ends.
    if (name.isEmpty()) {
        LOG_CON_FILE(LogLevel::ERROR, QStringLiteral("STATE FAULT: Bad state = %1").arg(state));
        emit fault(e_fault(804), LOC_FULL);
        return result;
    }
    if (onEntry)
        LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("%1: on entry").arg(name));
    // Each state advances on one tick: going from 1 to 13 takes nine ticks, and the tenth, in
    // FINISHED, ends the machine.
    switch (state) {
    case MAKE_FAULT_CONNECTIONS:
        setFaultHandlerConnections();
        state = INITIALIZE_I2C0;
        break;
    case INITIALIZE_I2C0: state = INITIALIZE_SENSORS; break;
    case INITIALIZE_SENSORS: state = INITIALIZE_CENTRIFUGE; break;
    case INITIALIZE_CENTRIFUGE: state = INITIALIZE_MENU; break;
    case INITIALIZE_MENU: state = INITIALIZE_KYBD; break;
    case INITIALIZE_KYBD: state = INITIALIZE_KEYS; break;
    case INITIALIZE_KEYS: state = INITIALIZE_POSTDATA; break;
    case INITIALIZE_POSTDATA:
        // Creates "postdata.xml" with its default content when it is missing.
        oxel->postData.initialize();
        state = INITIALIZE_SAMPLEDATA;
        break;
    case INITIALIZE_SAMPLEDATA:
        // The self-test record once more; the sample record is started by the top machine.
        oxel->postData.initialize();
        state = FINISHED;
        break;
    case FINISHED:
        // Exit code 13 is FINISHED itself.
        exitCode = EXIT_CODE;
        result = FSM_DONE;
        break;
    }
    return result;
}
