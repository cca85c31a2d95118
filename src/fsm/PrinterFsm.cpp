// The print job machine.
#include "fsm/PrinterFsm.h"

#include "Log.h"
#include "Oxel.h"
#include "fsm/PrinterExtStatusFsm.h"
#include "fsm/PrinterIntStatusFsm.h"
#include "machine/OxelPreferences.h"
#include "machine/config/Config.h"
#include "printer/OxelPrinter.h"

#include <memory>

// type fixes which results the job prints for the whole life of the machine.
PrinterFsm::PrinterFsm(Oxel* oxel, e_type type_) : FsmBase(oxel, nullptr), type(type_)
{
    setObjectName(QStringLiteral("PrinterStatusFsm"));
    LOG_TRACE_BEGIN();
    LOG_TRACE_END();
}

void PrinterFsm::init()
{
    LOG_TRACE_BEGIN();
    check_DRAM_FreeMemory(LOC_FULL);
    // One flag gates both job types; it defaults to on.
    printEnabled = oxel->config->booleanValue(QStringLiteral("printer.enableCbc"), true);
    state = PRINT_SHOW_SCREEN;
    prevState = 0;
    LOG_TRACE_END();
}

FsmBase::e_fsm_result PrinterFsm::fsm(e_msg msg, int& exitCode)
{
    onEntry = state != prevState;
    prevState = state;
    result = FSM_RUNNING;
    runState(msg, exitCode);
    return result;
}

void PrinterFsm::runState(e_msg msg, int& exitCode)
{
    switch (state) {
    case PRINT_SHOW_SCREEN:
        if (onEntry) {
            logOnEntry(state);
            // Printing needs the global flag and at least one enabled printer; otherwise the job
            // goes straight to FINISHED without printing or touching the print time.
            if (printEnabled && (internalEnabled() || externalEnabled())) {
                state = PRINT_INTERNAL;
            } else {
                LOG_CON_FILE(LogLevel::INFO, QStringLiteral("PRINTING: Printing is turned off"));
                state = FINISHED;
            }
        }
        // Logged on every tick, but the entry tick always moves on, so this runs once.
        logOnExit(PRINT_SHOW_SCREEN);
        break;
    case PRINT_INTERNAL:
        // Checked on every tick, not just on entry, so a disabled internal printer passes straight
        // to the external one.
        if (!internalEnabled()) {
            state = PRINT_EXTERNAL;
            break;
        }
        if (onEntry) {
            logOnEntry(state);
            // Both printouts of the job show the time at which the internal one starts.
            oxel->printer->syncPrintTime(true);
            oxel->printer->setPrinter(OxelPrinter::INTERNAL);
            print();
            // An internal ABORT skips the external printout; RETRY comes back here through
            // PRINT_INT_ERROR_RETRY.
            transitionMap = std::make_unique<QMap<int, int>>(QMap<int, int>{
                {PrinterIntStatusFsm::PRINTED, PRINT_EXTERNAL},
                {PrinterIntStatusFsm::ABORT, PRINT_REMOVE_SCREEN},
                {PrinterIntStatusFsm::RETRY, PRINT_INT_ERROR_RETRY},
            });
            // A new status machine is made for each printout, including each retry.
            intStatusFsm = new PrinterIntStatusFsm(oxel);
        }
        // PRINT_INTERNAL is passed as the current state; when the child ends, the map above gives
        // the next state.
        state = doChildFsm(msg, PRINT_INTERNAL, intStatusFsm);
        break;
    case PRINT_EXTERNAL:
        if (!externalEnabled()) {
            state = PRINT_REMOVE_SCREEN;
            break;
        }
        if (onEntry) {
            logOnEntry(state);
            oxel->printer->setPrinter(OxelPrinter::EXTERNAL);
            print();
            // Both PRINTED and ABANDONED end the job; only RETRY sends this printout again.
            transitionMap = std::make_unique<QMap<int, int>>(QMap<int, int>{
                {PrinterExtStatusFsm::PRINTED, PRINT_REMOVE_SCREEN},
                {PrinterExtStatusFsm::ABANDONED, PRINT_REMOVE_SCREEN},
                {PrinterExtStatusFsm::RETRY, PRINT_EXT_ERROR_RETRY},
            });
            extStatusFsm = new PrinterExtStatusFsm(oxel);
        }
        state = doChildFsm(msg, PRINT_EXTERNAL, extStatusFsm);
        break;
    case PRINT_INT_ERROR_RETRY:
    case PRINT_EXT_ERROR_RETRY: {
        const int current = state;
        LOG_CON_FILE(LogLevel::DEBUG, QStringLiteral("external printer state = %1").arg(current));
        if (onEntry) {
            logOnEntry(current);
            // The retry states last one tick and go back to their printer state, which then sees a
            // fresh entry and prints again; for the internal printer, this also sets the print
            // time again.
            state = current == PRINT_INT_ERROR_RETRY ? PRINT_INTERNAL : PRINT_EXTERNAL;
        }
        logOnExit(current);
        break;
    }
    case PRINT_REMOVE_SCREEN:
        LOG_CON_FILE(LogLevel::DEBUG, QStringLiteral("printer state = %1").arg(state));
        logOnEntry(state);
        // Releases the time fixed when the internal printout started; this state is reached after
        // any printout, even when only the external printer printed.
        oxel->printer->syncPrintTime(false);
        state = FINISHED;
        break;
    case FINISHED:
        logOnEntry(state);
        // The exit code is FINISHED (7) on every path.
        exitCode = FINISHED;
        result = FSM_DONE;
        LOG_CON_FILE(LogLevel::DEBUG, QStringLiteral("rtnState = %1").arg(exitCode));
        break;
    default:
        emit fault(e_fault(800), LOC_FULL);
        break;
    }
}

void PrinterFsm::print()
{
    switch (type) {
    case CBC_RESULTS:
        oxel->printer->printResults(oxel->sampleData);
        return;
    case EQC_RESULTS:
        oxel->printer->printEQCResults(oxel->postData.cal);
        return;
    }
    // Reached only for a type other than CBC_RESULTS and EQC_RESULTS, since both cases return.
    emit fault(e_fault(800), LOC_FULL);
}

bool PrinterFsm::internalEnabled() const
{
    // Read from the preferences on each call, so a change takes effect at the next check.
    return oxel->preferences->intPrinterEnable;
}

bool PrinterFsm::externalEnabled() const
{
    return oxel->preferences->extPrinterEnable;
}

void PrinterFsm::logOnEntry(int state) const
{
    LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("%1: on entry").arg(stateName(state)));
}

void PrinterFsm::logOnExit(int state) const
{
    LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("%1: on exit").arg(stateName(state)));
}

QString PrinterFsm::stateName(int state)
{
    switch (state) {
    case PRINT_SHOW_SCREEN: return QStringLiteral("PRINT_SHOW_SCREEN");
    case PRINT_INTERNAL: return QStringLiteral("PRINT_INTERNAL");
    case PRINT_EXTERNAL: return QStringLiteral("PRINT_EXTERNAL");
    case PRINT_INT_ERROR_RETRY: return QStringLiteral("PRINT_INT_ERROR_RETRY");
    case PRINT_EXT_ERROR_RETRY: return QStringLiteral("PRINT_EXT_ERROR_RETRY");
    case PRINT_REMOVE_SCREEN: return QStringLiteral("PRINT_REMOVE_SCREEN");
    case FINISHED: return QStringLiteral("FINISHED");
    }
    // Unknown values come back as their number.
    return QString::number(state);
}
