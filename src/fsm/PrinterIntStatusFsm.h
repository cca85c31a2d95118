// The internal printer's status machine: watches a printout to its end and handles the
// operator's part in paper and head trouble.
#pragma once

#include "fsm/PrinterFsmBase.h"

#include <QMap>

class Printer;

// Polls the internal printer's status once per tick until the printer reports itself normal, not
// busy, with a reply in the first wait (exit PRINTED). Head up or paper out opens its window and
// hands over to the operator: the run button asks for a reprint (RETRY), the bumper bar gives up
// (ABORT). The other error codes raise their faults on every poll. The time-out (from init, or
// from the window's opening) ends the machine with ABORT.
class PrinterIntStatusFsm : public PrinterFsmBase {
    Q_OBJECT
public:
    enum e_exit { PRINTED = 8, ABORT = 9, RETRY = 10 };
    // Status codes of the printer.
    enum e_status {
        NOT_READY = 0,
        HEAD_UP = 1,
        OUT_OF_PAPER = 2,
        PAPER_NEAR_END = 3,
        NORMAL = 4,
        HEAD_TEMPERATURE = 5,
        HEAD_VOLTAGE = 6,
        HARDWARE_ERROR = 7,
    };
    // The status the driver reports without a reply; also a tick's result that decides nothing.
    static constexpr int NO_DECISION = 99;

    explicit PrinterIntStatusFsm(Oxel* oxel);

    e_fsm_result fsm(e_msg msg, int& exitCode) override;
    void init() override;

    // This tick's outcome: an exit code, or anything else while the machine goes on.
    int printerState(e_msg msg);
    // One status poll and what its code calls for: PRINTED when the printout is complete, else
    // the status code, or NO_DECISION for a code the printer does not define.
    int getPrinterState();

    int currentStatus = NORMAL;
    int lastStatus = NO_DECISION;

private:
    // The selected printer, or the internal driver while none has been selected.
    static Printer* polledPrinter();

    QMap<int, e_fault> printerFaults;
};
