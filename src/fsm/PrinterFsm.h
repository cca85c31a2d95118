// The print job machine: one printout on the internal printer, then on the external printer.
#pragma once

#include "fsm/FsmBase.h"

// Sends the job's printout to each enabled printer in turn and runs that printer's status machine
// after it; a retry sends the whole printout again to the same printer, an abandoned internal
// printout skips the external one too. The print time is fixed when the internal printout starts
// and released at the end, so both printouts of a job show the same time. Whatever happens to the
// printouts, the machine ends with FINISHED.
class PrinterFsm : public FsmBase {
    Q_OBJECT
public:
    enum e_type : int { CBC_RESULTS = 0, EQC_RESULTS = 1 };
    enum e_state {
        PRINT_SHOW_SCREEN = 1,
        PRINT_INTERNAL = 2,
        PRINT_EXTERNAL = 3,
        PRINT_INT_ERROR_RETRY = 4,
        PRINT_EXT_ERROR_RETRY = 5,
        PRINT_REMOVE_SCREEN = 6,
        FINISHED = 7,
    };

    PrinterFsm(Oxel* oxel, e_type type);

    e_fsm_result fsm(e_msg msg, int& exitCode) override;
    void init() override;
    // The job's printout, once, on the printer selected now.
    void print();

    int currentState() const { return state; }

protected:
    int state = PRINT_SHOW_SCREEN;

private:
    void runState(e_msg msg, int& exitCode);
    bool internalEnabled() const;
    bool externalEnabled() const;
    void logOnEntry(int state) const;
    void logOnExit(int state) const;
    static QString stateName(int state);

    FsmBase* intStatusFsm = nullptr;
    FsmBase* extStatusFsm = nullptr;
    bool printEnabled = true;
    e_type type;
    int prevState = 0;
};
