// The internal printer's status machine.
#include "fsm/PrinterIntStatusFsm.h"

#include "Log.h"
#include "Oxel.h"
#include "machine/lcd/OxelLcd.h"
#include "printer/OxelPrinter.h"
#include "printer/Printer.h"

PrinterIntStatusFsm::PrinterIntStatusFsm(Oxel* oxel) : PrinterFsmBase(oxel)
{
    setObjectName(QStringLiteral("PrinterStatusFsm"));
    LOG_TRACE_BEGIN();
    LOG_TRACE_END();
}

void PrinterIntStatusFsm::init()
{
    LOG_TRACE_BEGIN();
    check_DRAM_FreeMemory(LOC_FULL);
    // The keys are exactly the five statuses whose case in getPrinterState raises a fault. A
    // status missing here would make value() return a default-constructed e_fault.
    printerFaults = {
        {NOT_READY, e_fault(403)},
        {PAPER_NEAR_END, e_fault(405)},
        {HEAD_TEMPERATURE, e_fault(406)},
        {HEAD_VOLTAGE, e_fault(407)},
        {HARDWARE_ERROR, e_fault(408)},
    };
    // Starts the time-out clock. printerState ends the machine with ABORT once timedOut() reports
    // it, whatever the printer says.
    timer.start();
    currentStatus = NORMAL;
    // NO_DECISION matches no status the printer defines, so the first poll always counts as an
    // entry. A head up or paper out seen at once therefore opens its window.
    lastStatus = NO_DECISION;
    windowCount = 0;
    LOG_TRACE_END();
}

FsmBase::e_fsm_result PrinterIntStatusFsm::fsm(e_msg msg, int& exitCode)
{
    result = FSM_RUNNING;
    // Statuses run 0 to 7 and NO_DECISION is 99, so none of them collides with the exit codes 8, 9
    // and 10. Only those three exit codes reach the code below; anything else keeps the machine
    // running, and the next tick decides again.
    const int outcome = printerState(msg);
    switch (outcome) {
    case PRINTED:
        LOG_CON_FILE(LogLevel::INFO, QStringLiteral("PRINTING: Printer printout successful"));
        break;
    case RETRY:
        LOG_CON_FILE(LogLevel::ERROR, QStringLiteral("PRINTING: Printer error RETRY printout"));
        break;
    case ABORT:
        LOG_CON_FILE(LogLevel::ERROR, QStringLiteral("PRINTING: Printer error ABORT printout"));
        break;
    default:
        return result;
    }
    closeWindows();
    // The parent gets PRINTED, RETRY or ABORT as the exit code.
    exitCode = outcome;
    // After a retry or an abort the printout is not under way on any printer.
    if (outcome != PRINTED)
        Printer::state = Printer::OFFLINE;
    result = FSM_DONE;
    return result;
}

int PrinterIntStatusFsm::printerState(e_msg msg)
{
    int outcome = NO_DECISION;
    if (pollPrinter) {
        // While pollPrinter is set, the run button and the bumper bar are not looked at; only the
        // status or the time-out decides.
        outcome = getPrinterState();
    } else if (msg == RUN_BUTTON) {
        LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("RUN BUTTON PRESSED RETRY PRINTING"));
        outcome = RETRY;
    } else if (msg == BUMPER_BAR) {
        LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("BUMPER_BAR"));
        outcome = ABORT;
    }
    // The time-out wins over a key of the same tick.
    if (timedOut()) {
        LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("TIMEOUT ABORT PRINTOUT!"));
        outcome = ABORT;
    }
    return outcome;
}

Printer* PrinterIntStatusFsm::polledPrinter()
{
    return OxelPrinter::printer ? OxelPrinter::printer : OxelPrinter::intPrinter;
}

int PrinterIntStatusFsm::getPrinterState()
{
    Printer* printer = polledPrinter();
    const int status = printer->getPrinterState();
    const bool busy = printer->isPrinterBusy();
    const int commError = printer->getCommError();
    // Holds the raw status code, which is replaced by PRINTED below when the printout is complete.
    currentStatus = status;
    LOG_CON(LogLevel::ALL, QStringLiteral("busy = %1, communication errors = %2").arg(int(busy)).arg(commError));
    // Comparing with the previous poll makes each window and errorReset happen once per change of
    // status, not on every tick that repeats it.
    const bool entryPoll = status != lastStatus;
    lastStatus = status;

    switch (status) {
    case NORMAL:
        if (entryPoll)
            LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("NORMAL: on entry"));
        // A reply that came only in a later wait may be stale: the next poll decides.
        if (!busy && commError == 0) {
            LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("PRINTOUT IS COMPLETE"));
            currentStatus = PRINTED;
            return PRINTED;
        }
        return NORMAL;
    case OUT_OF_PAPER:
        if (entryPoll) {
            LOG_CON_FILE(LogLevel::ERROR, QStringLiteral("--- OUT_OF_PAPER ---"));
            LOG_CON_FILE(LogLevel::ERROR, QStringLiteral("Please insert more paper"));
            oxel->lcd->display_INTERNAL_PRINTER_NOPAPER_win();
            errorReset();
        }
        return status;
    case HEAD_UP:
        if (entryPoll) {
            LOG_CON_FILE(LogLevel::ERROR, QStringLiteral("--- HEAD_UP ---"));
            LOG_CON_FILE(LogLevel::ERROR, QStringLiteral("Close the head and press the blue button"));
            oxel->lcd->display_INTERNAL_PRINTER_OFFLINE_win();
            errorReset();
        }
        return status;
    case NOT_READY:
    case PAPER_NEAR_END:
    case HEAD_TEMPERATURE:
    case HEAD_VOLTAGE:
    case HARDWARE_ERROR:
        // There is no entry check here, so the fault is emitted on every poll for as long as the
        // status persists.
        emit fault(printerFaults.value(status), LOC_SHORT);
        return status;
    default:
        // No reply, or a code the printer does not define. It decides nothing, even where its
        // value matches an exit code: only the time-out ends the polling.
        LOG_CON_FILE(LogLevel::ERROR, QStringLiteral("STATE FAULT: Bad state = %1").arg(status));
        emit fault(e_fault(813), LOC_SHORT);
        return NO_DECISION;
    }
}
