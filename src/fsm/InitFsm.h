// The initialisation machine: puts the rotor back to rest and opens the lid.
#pragma once

#include "fsm/FsmBase.h"

// Enables and indexes the rotor drive, moves the rotor home, captures it, opens the lid and
// disables the drive, each step waiting for its condition without a time-out; ends with 7.
class InitFsm : public FsmBase {
    Q_OBJECT
public:
    enum e_state {
        REENABLE = 1,
        REINDEX = 2,
        DID_DOOR_OPEN = 3,
        DISABLE_CENTRIFUGE = 4,
        RECAPTURE = 5,
        GO_HOME = 6,
        FINISHED = 7,
    };
    static constexpr int EXIT_CODE = FINISHED;

    explicit InitFsm(Oxel* oxel);

    e_fsm_result fsm(e_msg msg, int& exitCode) override;
    void init() override;

    int currentState() const { return state; }

protected:
    static QString stateName(int state);

    int state = 0;
    int prevState = 0;
};
