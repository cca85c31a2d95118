// The machine start machine: the first machine the service loop runs after start-up.
#pragma once

#include "fsm/FsmBase.h"

// Refills the machine record, hands its serial number to the LCD and the printouts, writes
// "machinedata.xml" (to the internal USB storage and the USB stick first when configured) and
// ends with exit code 2 when the label burn-in is to run next, else 1.
class MachineStartFsm : public FsmBase {
    Q_OBJECT
public:
    enum e_state { MACHINE_INIT = 1 };
    static constexpr int EXIT_POST = 1;
    static constexpr int EXIT_LABEL_BURN = 2;

    explicit MachineStartFsm(Oxel* oxel);

    e_fsm_result fsm(e_msg msg, int& exitCode) override;
    void init() override;

protected:
    int state = 0;
    int prevState = 0;
};
