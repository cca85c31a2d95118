// The start-up machine: what the top machine runs first, before the service loop starts.
#pragma once

#include "fsm/FsmBase.h"

// Connects the rotor drive's and the camera's fault signals to the registry, takes the mode
// flags and the log level from the configuration and initialises the self-test record; the
// devices were built by the singleton, so the other states only mark the sequence in the log.
// Every state lasts one tick; the machine always ends with exit code 13.
class StartupFsm : public FsmBase {
    Q_OBJECT
public:
    enum e_state {
        MAKE_FAULT_CONNECTIONS = 1,
        INITIALIZE_I2C0 = 2,
        INITIALIZE_SENSORS = 3,
        INITIALIZE_CENTRIFUGE = 4,
        INITIALIZE_MENU = 7,
        INITIALIZE_KYBD = 8,
        INITIALIZE_KEYS = 9,
        INITIALIZE_POSTDATA = 11,
        INITIALIZE_SAMPLEDATA = 12,
        FINISHED = 13,
    };
    static constexpr int EXIT_CODE = FINISHED;

    explicit StartupFsm(Oxel* oxel);

    e_fsm_result fsm(e_msg msg, int& exitCode) override;
    // Reads the mode flags and the log level; the first tick then enters state 1.
    void init() override;
    // The rotor drive's and the camera's fault signals to the registry's generalFault.
    void setFaultHandlerConnections();

    int currentState() const { return state; }

protected:
    static QString stateName(int state);

    int state = 0;
    int prevState = 0;
};
