// The fault machine: takes the pending fault over and makes the instrument safe by its type.
#pragma once

#include "fsm/FsmBase.h"

#include <QString>

// Run by the top machine while a fault is pending. A disabling fault stops lamp, camera and motor,
// shows the system error and ends with DISABLED. A run abort (607, 608) runs the abort machine;
// after 608 the operator opens the lid with the bumper bar. A motion error (209) is debounced for
// 40 ticks, made safe and shown until the operator opens the lid. Those courses end with
// FIT_TO_RUN. Further faults are held off from the abort or the disabling step on.
class FaultFsm : public FsmBase {
    Q_OBJECT
public:
    enum e_state {
        FAULT_RECOVERABLE = 1,
        FAULT_NONRECOVERABLE = 2,
        FAULT_EXCEPTION = 3,
        ABORT = 4,
        ABORT_COMPLETE = 5,
        ABORT_DOOR_OPEN = 6,
        OPEN_DOOR = 7,
        DID_DOOR_OPEN = 8,
    };
    enum e_exit { FIT_TO_RUN = 1, DISABLED = 2 };
    // The line count of the abort screen that shows "Aborting" alone.
    static constexpr int ONLY_PRINT_ABORTING = 1;

    explicit FaultFsm(Oxel* oxel);

    e_fsm_result fsm(e_msg msg, int& exitCode) override;
    // Takes the registry's current fault over and clears it there.
    void init() override;
    // The abort screen of a run-abort fault; the recoverable-error screen is then not shown.
    void displayMsg(int code);

    int currentState() const { return state; }
    e_fault faultCode() const { return code; }

private:
    // Whether `device` is there; raises 801 with `missing` and `place` when it is not.
    bool present(const void* device, const char* missing, const QString& place);
    void stopAndShowSystemError(int& exitCode);
    void startAbort();
    void logBadState(int value);
    static QString stateName(int state);

    FsmBase* abortFsm = nullptr;
    // A fault type outside the three handled leaves this state: the fault is cleared and the
    // machine ends fit to run.
    int state = ABORT_COMPLETE;
    int prevState = 0;
    e_fault code = NO_FAULT;
    // The fault's message text; "|" marks an LCD line break.
    QString faultText;
    bool showRecoverableScreen = false;
};
