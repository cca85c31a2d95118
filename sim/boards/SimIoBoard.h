// The simulated I/O board (board id 4) on its own pseudo-terminal.
#pragma once

#include "boards/BoardIdentity.h"
#include "boards/BoardLink.h"

#include <mutex>

// The simulated I/O board. Each packet type it handles has one responder, registered in the
// constructor; adding a packet type is a line there and a handler here.
class SimIoBoard {
public:
    static constexpr uint16_t BOARD_ID = 4;
    static constexpr uint16_t DEFAULT_SW_VERSION = 110;

    // The board behind `devicePath` (an instrument path, placed under the path root).
    explicit SimIoBoard(const QString& devicePath = QStringLiteral("/dev/ttyACM0"));

    BoardLink& link() { return m_link; }
    BoardIdentity identity() const;
    void setIdentity(const BoardIdentity& identity);

private:
    void answerBoardInfo(const BoardPacket& request);

    mutable std::mutex m_stateLock;
    BoardIdentity m_identity;
    // Last member: its thread, which runs the responders, stops before the state they use goes.
    BoardLink m_link;
};
