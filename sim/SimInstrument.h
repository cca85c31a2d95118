// The simulated instrument's boards and the devices they share.
#pragma once

#include "boards/SimActuator.h"
#include "boards/SimEeprom.h"
#include "boards/SimIoBoard.h"
#include "boards/SimIoDevices.h"
#include "boards/SimLid.h"
#include "boards/SimLidSwitches.h"
#include "boards/SimMotorBoard.h"
#include "boards/SimTemperatures.h"
#include "printers/SimExternalPrinter.h"

#include <memory>

// The I/O board and, for the instrument whose rotor the motor board drives, the motor board,
// with the one lid: its latch on the I/O board, its switches on the motor board when there is
// one and on the I/O board otherwise. The I/O board also holds the EEPROM, the rotor capture
// actuator and the intake and exhaust sensors; the motor board reports four temperatures. The
// external printer starts absent (its connect() makes the node).
class SimInstrument {
public:
    explicit SimInstrument(bool withMotorBoard = true);
    // Stops both boards' links before the devices they serve go.
    ~SimInstrument();
    SimInstrument(const SimInstrument&) = delete;
    SimInstrument& operator=(const SimInstrument&) = delete;

    bool isOpen();
    SimBoard& lidSwitchesBoard();

    SimLid lid;
    SimIoBoard io;
    // Null without a motor board.
    std::unique_ptr<SimMotorBoard> motor;
    SimIoDevices ioDevices;
    SimEeprom eeprom;
    SimActuator actuator;
    SimTemperatures ioTemperatures;
    // Null without a motor board.
    std::unique_ptr<SimTemperatures> motorTemperatures;
    SimExternalPrinter externalPrinter;

private:
    SimLidSwitches m_lidSwitches;
};
