// The simulated motor board (board id 5) on its own pseudo-terminal.
#pragma once

#include "boards/SimBoard.h"
#include "boards/SimMotorDrive.h"

// The simulated motor board. Each packet type it handles has one responder, registered in the
// constructor.
class SimMotorBoard : public SimBoard {
public:
    static constexpr uint16_t BOARD_ID = 5;
    static constexpr uint16_t DEFAULT_SW_VERSION = 110;

    explicit SimMotorBoard(const QString& devicePath = QStringLiteral("/dev/ttyACM1"))
        : SimBoard(devicePath, BOARD_ID, DEFAULT_SW_VERSION), rotorDrive(link())
    {
    }
    ~SimMotorBoard() { link().stop(); }

    // The rotor drive's packets and reports.
    SimMotorDrive rotorDrive;
};
