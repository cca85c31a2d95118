// A simulated board on its own pseudo-terminal, answering identification.
#pragma once

#include "boards/BoardIdentity.h"
#include "boards/BoardLink.h"

#include <mutex>

// What every simulated board shares: its line, its identity and the answer to identification.
// A board adds a packet type with one respond(...) line in its constructor and a handler; a board
// whose handlers use state of its own calls link().stop() in its destructor, so no handler runs
// while that state goes.
class SimBoard {
public:
    BoardLink& link() { return m_link; }
    BoardIdentity identity() const;
    void setIdentity(const BoardIdentity& identity);

protected:
    // The board behind `devicePath` (an instrument path, placed under the path root).
    SimBoard(const QString& devicePath, uint16_t boardId, uint16_t softwareVersion);
    ~SimBoard() = default;

private:
    void answerBoardInfo(const BoardPacket& request);

    mutable std::mutex m_stateLock;
    BoardIdentity m_identity;
    // Last member: its thread, which runs the responders, stops before the state they use goes.
    BoardLink m_link;
};
