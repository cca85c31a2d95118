// The base of every state machine: construction, the child protocol and the bypass choice.
#include "fsm/FsmBase.h"

#include "Log.h"
#include "Oxel.h"
#include "machine/FaultHandler.h"

// One poll count limit shared by every machine; as a static member it is not reset per instance.
int FsmBase::maxDoorOpenTries = 2;

FsmBase::FsmBase(Oxel* oxel_, QObject* parent) : oxel(oxel_)
{
    LOG_TRACE_BEGIN();
    if (parent)
        LOG_FILE(LogLevel::TRACE, QStringLiteral("+++ Parent's name/address = %1/%2")
                                      .arg(parent->objectName())
                                      .arg(quintptr(parent), 0, 16));
    // The signal is connected only when the handler exists at construction; otherwise faults this
    // machine emits reach no handler.
    if (oxel && oxel->faultHandler)
        connect(this, &FsmBase::fault, oxel->faultHandler, &FaultHandler::generalFault);
    LOG_TRACE_END();
}

FsmBase::~FsmBase()
{
    LOG_TRACE_BEGIN();
    LOG_FILE(LogLevel::TRACE, QStringLiteral("+++ Parent's name = %1").arg(objectName()));
    if (subFsm) {
        LOG_FILE(LogLevel::TRACE, QStringLiteral("+++ sub deleting object = %1").arg(subFsm->objectName()));
        // Deleting the child runs this same destructor in the child, so the whole chain below goes
        // too.
        delete subFsm;
        subFsm = nullptr;
    }
    transitionMap.reset();
    LOG_TRACE_END();
}

int FsmBase::doChildFsm(e_msg msg, int state, FsmBase*& child)
{
    if (!child) {
        // Raised as fault 801, and the caller is sent to NO_CHILD_STATE.
        emit fault(e_fault(801), LOC_FULL);
        return NO_CHILD_STATE;
    }
    if (onEntry) {
        // The child is only set up on the parent's entry tick: this tick's message never reaches it.
        LOG_FILE(LogLevel::INFO, child->objectName() + QStringLiteral(": on Entry"));
        subFsm = child;
        subFsm->init();
        // The parent stays in `state`, and the child gets its first tick on the next call.
        return state;
    }
    childResult = subFsm->fsm(msg, childExitCode);
    return checkResult(state, childExitCode, childResult, child);
}

int FsmBase::checkResult(int state, int exitCode, e_fsm_result result_, FsmBase*& child)
{
    switch (result_) {
    case FSM_RUNNING:
        return state;
    case FSM_DONE: {
        LOG_FILE(LogLevel::TRACE, QStringLiteral("DONE:"));
        LOG_FILE(LogLevel::TRACE, QStringLiteral("+++ check result subFsm name = %1").arg(child->objectName()));
        // Mapping must happen before the map is reset, because mapState reads it.
        const int next = mapState(exitCode);
        transitionMap.reset();
        delete child;
        // `child` is a reference, so the parent's own pointer (such as abortFsm) is cleared along
        // with subFsm.
        child = nullptr;
        subFsm = nullptr;
        return next;
    }
    }
    LOG_FILE(LogLevel::ERROR, QStringLiteral("Not a valid state: state = %1").arg(int(result_)));
    // An invalid result keeps the parent in `state`, so the child is ticked again on the next
    // tick.
    return state;
}

int FsmBase::mapState(int exitCode)
{
    LOG_FILE(LogLevel::TRACE, QStringLiteral("The state passed in is : %1").arg(exitCode));
    if (!transitionMap) {
        LOG_FILE(LogLevel::ERROR, QStringLiteral("State transition map is NULL!"));
        // Without a map every exit code leads to UNMAPPED_STATE, -99.
        return UNMAPPED_STATE;
    }
    if (transitionMap->isEmpty())
        LOG_FILE(LogLevel::ERROR, QStringLiteral("State transition map is empty!"));
    // An empty map is only logged; the lookup still runs and yields -99.
    const int next = transitionMap->value(exitCode, UNMAPPED_STATE);
    if (next == UNMAPPED_STATE)
        LOG_FILE(LogLevel::ERROR, QStringLiteral("State was not found in map : %1").arg(exitCode));
    return next;
}
