// The external printer's status machine: tells whether a printout went out and lets the operator
// retry one that found the printer offline.
#pragma once

#include "fsm/PrinterFsmBase.h"

// Reads Printer::state, which the external driver leaves IDLE after a printout that reached the
// device and OFFLINE when the device was missing. IDLE ends the machine with PRINTED. OFFLINE
// opens the offline window once and re-initialises the printer; from then on the operator
// decides: the run button asks for a reprint (RETRY), the bumper bar or the time-out gives up
// (ABANDONED). A printer that comes back while the window is up has still printed nothing, so the
// window stays until the operator decides.
class PrinterExtStatusFsm : public PrinterFsmBase {
    Q_OBJECT
public:
    enum e_exit { PRINTED = 4, ABANDONED = 5, RETRY = 6 };
    static constexpr int TIMEOUT_MS = 5000;

    explicit PrinterExtStatusFsm(Oxel* oxel);

    e_fsm_result fsm(e_msg msg, int& exitCode) override;
    void init() override;

private:
    // The offline window's keys and time-out.
    void awaitOperator(e_msg msg, int& exitCode);
    void finish(int code, int& exitCode);

    // Printer::state as the previous tick saw it.
    int previousState = 0;
};
