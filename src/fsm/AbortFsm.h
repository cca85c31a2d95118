// The abort machine: brings the instrument to a safe state with the steps its caller chooses.
#pragma once

#include "fsm/FsmBase.h"

#include <QList>

// Runs the chosen steps in one fixed order (camera and lamp off, drive abort, re-enable,
// re-index, home, capture, disable, lid) and ends with 109. While the rotor is worked on (steps
// 102 to 107) an open lid raises fault 603 and ends the machine at once with 110.
class AbortFsm : public FsmBase {
    Q_OBJECT
public:
    enum e_state {
        ABORT_CAMERA = 101,
        ABORT_DISABLE = 102,
        RE_ENABLE = 103,
        RE_INDEX = 104,
        HOME = 105,
        CAPTURE = 106,
        DISABLE = 107,
        POP_LID = 108,
        FINISHED = 109,
        DOOR_OPEN = 110,
    };
    // Bits of the steps mask; RE_HOME includes ABORT_DRIVE.
    static constexpr unsigned STEP_CAMERA = 1;
    static constexpr unsigned STEP_ABORT_DRIVE = 2;
    static constexpr unsigned STEP_RE_HOME = 4;
    static constexpr unsigned STEP_POP_LID = 8;

    // `faultAtEnd` (0 for none) is raised with `location` as its text when the steps are done.
    AbortFsm(Oxel* oxel, unsigned steps, e_fault faultAtEnd, QString location);

    e_fsm_result fsm(e_msg msg, int& exitCode) override;
    void init() override;
    void nextState();

    int currentState() const { return state; }

private:
    // The current step's work for this tick.
    void runStep(int& exitCode);
    // Advances when the drive reports `command` (a Motor::MotorCommand) complete.
    void awaitCommand(int command);
    static QString stateName(int state);

    unsigned stepMask;
    e_fault faultAtEnd;
    QString location;
    QList<e_state> stateList;
    int stateIndex = 0;
    int state = FINISHED;
    int prevState = 100;
    bool throwOpenDoorFault = true;
};
