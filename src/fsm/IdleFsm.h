// The idle machine: the instrument ready, waiting for the operator.
#pragma once

#include "fsm/FsmBase.h"

// Shows the ready screen and waits: the run button with the lid closed ends it with 7, Escape
// with 5, the first key typed on the external keyboard with 6, a due self test (Oxel::postDue,
// looked at before the message on every tick) with 1. The bumper bar with the lid closed opens
// the lid, and the machine waits in DID_DOOR_OPEN until the lid reports open.
class IdleFsm : public FsmBase {
    Q_OBJECT
public:
    enum e_state { WAITING = 2, DID_DOOR_OPEN = 3, POST_TIMER_EXPIRED = 4 };
    static constexpr int EXIT_POST_DUE = 1;
    static constexpr int EXIT_MENU = 5;
    static constexpr int EXIT_KEYBOARD = 6;
    static constexpr int EXIT_RUN_SAMPLE = 7;

    explicit IdleFsm(Oxel* oxel);

    e_fsm_result fsm(e_msg msg, int& exitCode) override;
    // Ready screen, lamp off, keyboard first-key message re-armed, storage checked.
    void init() override;

    int currentState() const { return state; }

protected:
    void handleMessage(e_msg msg, int& exitCode);

    int state = 0;
    int prevState = 0;
};
