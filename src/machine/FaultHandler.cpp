// The fault registry: logs every raised fault and holds the most severe one until it is cleared.
#include "machine/FaultHandler.h"

#include "Log.h"

// Calls straight into the singleton's generalFault on the calling thread, with no signal or queue
// in between, so the registry's mutex is what orders faults raised at the same time on different
// threads.
void reportFault(e_fault code, const QString& moreInfo)
{
    FaultHandler::Instance()->generalFault(code, moreInfo);
}

FaultHandler* FaultHandler::Instance()
{
    // Built on first use. A local static is built once even when several threads ask for it
    // first at the same time, and each of them sees it complete.
    static FaultHandler* const instance = new FaultHandler;
    return instance;
}

// not_found_fault is what lookUp returns for any code missing from the catalogue. Its type is
// FAULT_NONE (-99), so an unknown code is logged but never becomes the current fault: -99 >
// last_fault_type is false even when nothing is held.
FaultHandler::FaultHandler()
    : not_found_fault(QStringLiteral("Error | Code not found in the list"), FAULT_NONE, DONOT_POP_LATCH)
{
    LOG_TRACE_BEGIN();
    initialize();
    LOG_TRACE_END();
}

// Builds the type-name table and the catalogue, and resets the current fault and the debounce
// count, all under the mutex. The type names must be in place before any fault is logged, or
// writeFaultBlock prints "NOT DEFINED" for every type.
void FaultHandler::initialize()
{
    LOG_TRACE_BEGIN();
    QMutexLocker lock(&m_mutex);
    undefined_type_name = QStringLiteral("NOT DEFINED");
    fault_type_names.insert(FAULT_NONE, QStringLiteral("NONE"));
    fault_type_names.insert(FAULT_REPORTABLE, QStringLiteral("REPORTABLE"));
    fault_type_names.insert(FAULT_RECOVERABLE, QStringLiteral("RECOVERABLE"));
    fault_type_names.insert(FAULT_DISABLE_DEVICE, QStringLiteral("DISABLE_DEVICE"));
    fault_type_names.insert(FAULT_EXCEPTION, QStringLiteral("EXCEPTION"));
    set_error_message_map();
    recoverable_fault_debounce = DEBOUNCE_COUNT;
    last_fault_type = FAULT_NONE;
    faulted = false;
    last_code = NO_FAULT;
    lock.unlock();
    LOG_TRACE_END();
}

// Reads the catalogue without the mutex, relying on it not changing after initialize. For example,
// a code with no entry gives a null pointer from value(), so the caller gets description "Error |
// Code not found in the list", type FAULT_NONE and no pop latch.
const Fault& FaultHandler::lookUp(e_fault code) const
{
    const Fault* fault = error_message_map.value(code, nullptr);
    return fault ? *fault : not_found_fault;
}

e_fault_type FaultHandler::getErrorType(e_fault code) const { return lookUp(code).type; }
bool FaultHandler::pop_latch(e_fault code) const { return lookUp(code).pop_latch; }
QString FaultHandler::get_error_description(e_fault code) const { return lookUp(code).description; }

// Any value outside the five inserted types, such as a catalogue entry with a stray number, gives
// "NOT DEFINED".
QString FaultHandler::typeName(e_fault_type type) const
{
    return fault_type_names.value(type, undefined_type_name);
}

bool FaultHandler::has_faulted() const
{
    QMutexLocker lock(&m_mutex);
    return faulted;
}

e_fault FaultHandler::get_last_fault_code() const
{
    QMutexLocker lock(&m_mutex);
    return last_code;
}

e_fault_type FaultHandler::get_last_fault_type() const
{
    QMutexLocker lock(&m_mutex);
    return last_fault_type;
}

// Reads the code under the mutex, then looks it up after the lock is released. After a clear the
// code is NO_FAULT, so the text is whatever the catalogue holds for 0, or the not-found entry if
// it holds nothing.
QString FaultHandler::get_last_error_description() const
{
    return get_error_description(get_last_fault_code());
}

// The code take_fault returns is dropped, and the clear itself is the same single locked step.
void FaultHandler::clear_fault()
{
    take_fault();
}

e_fault FaultHandler::take_fault()
{
    QMutexLocker lock(&m_mutex);
    const e_fault code = last_code;
    faulted = false;
    last_fault_type = FAULT_NONE;
    last_code = NO_FAULT;
    return code;
}

// The counter is atomic and takes no mutex. Each update subtracts one from 40, so the debounce
// completes on the 40th update after an init. Nothing stops it at zero: further updates go
// negative and it stays completed until the next init.
void FaultHandler::init_recoverable_fault_debounce() { recoverable_fault_debounce = DEBOUNCE_COUNT; }
void FaultHandler::update_recoverable_fault_debounce() { --recoverable_fault_debounce; }
bool FaultHandler::recoverable_fault_debounce_completed() const { return recoverable_fault_debounce <= 0; }

// The type is looked up before the lock is taken, since the catalogue is only read.
void FaultHandler::generalFault(e_fault code, const QString& moreInfo)
{
    const e_fault_type type = getErrorType(code);
    QMutexLocker lock(&m_mutex);
    // In ignore mode nothing about the current fault changes. Only the first ignored fault is
    // written out, and once the flag is set every later ignored fault returns here silently.
    if (ignore_faults) {
        if (ignored_fault_logged)
            return;
        ignored_fault_logged = true;
        lock.unlock();
        LOG_CON_FILE(LogLevel::INFO, QStringLiteral("------ Ignoring this FAULT ------"));
        writeFaultBlock(code, type, moreInfo);
        return;
    }
    // The compare and the replace of code and type happen under one lock, so two threads raising
    // at once never leave a torn code/type pair.
    const bool moreSevere = type > last_fault_type;
    // Only a strictly higher severity replaces the held fault. For example, with RECOVERABLE (1)
    // code A held, another RECOVERABLE code B gives 1 > 1, false, so A stays; a DISABLE_DEVICE (2)
    // would replace it. A REPORTABLE fault over an empty registry passes the test but records
    // nothing, so the held type stays FAULT_NONE.
    if (moreSevere) {
        switch (type) {
        case FAULT_NONE:
        case FAULT_REPORTABLE:
            faulted = false;
            break;
        case FAULT_RECOVERABLE:
        case FAULT_DISABLE_DEVICE:
        case FAULT_EXCEPTION:
            faulted = true;
            last_fault_type = type;
            last_code = code;
            break;
        }
    }
    // Released before logging, so the log writes run without holding the registry lock.
    lock.unlock();
    if (moreSevere) {
        LOG_CON_FILE(LogLevel::DEBUG, QStringLiteral("last_fault_type < currentFaultType"));
        // A type value outside the five names matches no case in the switch above, so it changes
        // nothing and is only reported here.
        if (!fault_type_names.contains(type))
            LOG_FILE(LogLevel::ERROR, QStringLiteral("Bad fault type %1").arg(int(type)));
    }
    // Every fault that is not ignored is written out, whether or not it became the current one.
    writeFaultBlock(code, type, moreInfo);
}

// Six lines at ERROR level, to both console and file, with a blank line before and after. The
// description is printed as stored, with its "|" marks left in.
void FaultHandler::writeFaultBlock(e_fault code, e_fault_type type, const QString& moreInfo)
{
    Log* log = Log::Instance();
    log->logBoth(LogLevel::ERROR, QString());
    log->logBoth(LogLevel::ERROR, QStringLiteral("Fault Number: %1").arg(int(code)));
    log->logBoth(LogLevel::ERROR, QStringLiteral("Description:  %1").arg(get_error_description(code)));
    log->logBoth(LogLevel::ERROR, QStringLiteral("Fault Type:   %1").arg(typeName(type)));
    log->logBoth(LogLevel::ERROR, QStringLiteral("More Info:    %1").arg(moreInfo));
    log->logBoth(LogLevel::ERROR, QString());
}
