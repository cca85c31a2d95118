// The keyboard entry machine: a line typed on the external keyboard becomes the sample or the
// operator ID of the current sample record.
#pragma once

#include "fsm/FsmBase.h"

#include <memory>

class OxelTextChoice;
class OxelTextEntry;

// Echoes the typed line until the keyboard's Enter, then asks with a one-key choice whether it is
// the sample ID (stored with every character but an ASCII letter or digit turned into "_") or the
// operator ID (stored as typed). Escape cancels either step; the machine always ends with 5.
class KeyboardFsm : public FsmBase {
    Q_OBJECT
public:
    enum e_state { TEXT_ENTRY = 1, OPEN_CHOICE = 2, AWAIT_DESIGNATION = 3, CLOSE_CHOICE = 4, FINISH = 5 };
    static constexpr int EXIT_CODE = FINISH;
    // The choice values of the list.
    static constexpr int CHOICE_SAMPLE_ID = 1;
    static constexpr int CHOICE_OPERATOR_ID = 2;

    explicit KeyboardFsm(Oxel* oxel);
    // Closes the windows of a machine abandoned before it finished.
    ~KeyboardFsm() override;

    e_fsm_result fsm(e_msg msg, int& exitCode) override;
    // Opens the text-input window over the keyboard capture.
    void init() override;
    // Looks at the typed choice once; true when it stored the text as one of the IDs.
    bool processChoice();

    int currentState() const { return state; }

protected:
    std::unique_ptr<OxelTextEntry> textEntry;
    std::unique_ptr<OxelTextChoice> textChoice;
    int state = 0;
    int prevState = 0;
};
