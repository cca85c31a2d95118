// The external printer's status machine.
#include "fsm/PrinterExtStatusFsm.h"

#include "Log.h"
#include "Oxel.h"
#include "machine/lcd/OxelLcd.h"
#include "printer/Printer.h"

PrinterExtStatusFsm::PrinterExtStatusFsm(Oxel* oxel) : PrinterFsmBase(oxel)
{
    // Replaces the base's 120000 ms with 5000 ms, so the offline window gives up after 5 seconds.
    timeoutMs = TIMEOUT_MS;
    setObjectName(QStringLiteral("ExtPrinterStatusFsm"));
    LOG_TRACE_BEGIN();
    LOG_TRACE_END();
}

void PrinterExtStatusFsm::init()
{
    LOG_TRACE_BEGIN();
    check_DRAM_FreeMemory(LOC_FULL);
    // The time-out first counts from init; errorReset restarts it when the offline window opens.
    timer.start();
    windowShown = false;
    windowCount = 0;
    previousState = 0;
    LOG_TRACE_END();
}

FsmBase::e_fsm_result PrinterExtStatusFsm::fsm(e_msg msg, int& exitCode)
{
    // This machine keeps no state of its own: each tick follows the driver's static
    // Printer::state.
    const int state = Printer::state;
    onEntry = state != previousState;
    previousState = state;
    result = FSM_RUNNING;

    switch (state) {
    case Printer::PRINTING:
        if (onEntry)
            LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("PRINTING: on entry"));
        break;
    case Printer::OFFLINE:
        if (onEntry)
            LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("OFFLINE: on entry"));
        // windowShown limits the window and the re-initialisation to once until the run button
        // clears it.
        if (!windowShown) {
            oxel->lcd->display_EXTERNAL_PRINTER_OFFLINE_win();
            windowShown = true;
            // Re-initialising the driver sets Printer::state afresh; the time-out counts from here.
            errorReset();
        }
        awaitOperator(msg, exitCode);
        break;
    case Printer::IDLE:
        if (onEntry)
            LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("IDLE: on entry"));
        if (windowShown) {
            // Back online, but this printout never reached the printer.
            awaitOperator(msg, exitCode);
        } else if (onEntry) {
            LOG_CON_FILE(LogLevel::INFO, QStringLiteral("PRINTING: Printer printout successful"));
            // A printout that never went offline ends on the first IDLE tick; later IDLE ticks
            // without an entry do nothing.
            finish(PRINTED, exitCode);
        }
        break;
    default:
        // Any other printer state keeps the machine running and raises fault 800 on each tick.
        emit fault(e_fault(800), LOC_FULL);
        break;
    }
    return result;
}

void PrinterExtStatusFsm::awaitOperator(e_msg msg, int& exitCode)
{
    // The time-out comes before the keys of the same tick.
    if (timedOut()) {
        LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("TIMEOUT ABORT PRINTOUT!"));
        // At 5000 ms or more after errorReset, a Run press on that tick is ignored and the result
        // is ABANDONED (5).
        finish(ABANDONED, exitCode);
    } else if (msg == RUN_BUTTON) {
        LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("RUN BUTTON PRESSED RETRY PRINTING"));
        windowShown = false;
        finish(RETRY, exitCode);
    } else if (msg == BUMPER_BAR) {
        LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("BUMPER_BAR"));
        finish(ABANDONED, exitCode);
    }
}

void PrinterExtStatusFsm::finish(int code, int& exitCode)
{
    // Closes every window counted since init before the exit code is set.
    closeWindows();
    exitCode = code;
    result = FSM_DONE;
}
