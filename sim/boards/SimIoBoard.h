// The simulated I/O board (board id 4) on its own pseudo-terminal.
#pragma once

#include "boards/SimBoard.h"
#include "boards/SimInternalPrinter.h"
#include "boards/SimLcd.h"

// The simulated I/O board. Each packet type it handles has one responder, registered in the
// constructor.
class SimIoBoard : public SimBoard {
public:
    static constexpr uint16_t BOARD_ID = 4;
    static constexpr uint16_t DEFAULT_SW_VERSION = 110;

    explicit SimIoBoard(const QString& devicePath = QStringLiteral("/dev/ttyACM0"))
        : SimBoard(devicePath, BOARD_ID, DEFAULT_SW_VERSION), m_lcd(link()), m_printer(link())
    {
    }
    // The responders use the board's own parts: none may run while they go.
    ~SimIoBoard() { link().stop(); }

    SimLcd& lcd() { return m_lcd; }
    SimInternalPrinter& printer() { return m_printer; }

private:
    SimLcd m_lcd;
    SimInternalPrinter m_printer;
};
