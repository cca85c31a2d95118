// The simulated motor board (board id 5) on its own pseudo-terminal.
#include "boards/SimMotorBoard.h"

SimMotorBoard::SimMotorBoard(const QString& devicePath) : m_link(devicePath)
{
    m_identity.boardId = BOARD_ID;
    m_identity.swVersion = DEFAULT_SW_VERSION;
    // The last of the six hardware-id bytes repeats the board id.
    m_identity.hardwareId = {0x0a, 0x0b, 0x0c, 0x0d, 0x0e, BOARD_ID};
    // Each board-info request is answered from the identity as it stands when the request arrives,
    // so a later setIdentity changes the next reply.
    m_link.respond(BoardInfo::REQUEST, [this](const BoardPacket& p) { answerBoardInfo(p); });
}

BoardIdentity SimMotorBoard::identity() const
{
    // The identity is copied whole under m_stateLock, so a reply never mixes fields of an old and
    // a new identity.
    std::lock_guard locker(m_stateLock);
    return m_identity;
}

void SimMotorBoard::setIdentity(const BoardIdentity& identity)
{
    std::lock_guard locker(m_stateLock);
    m_identity = identity;
}

void SimMotorBoard::answerBoardInfo(const BoardPacket&)
{
    // identity() takes m_stateLock itself, so this responder must not hold it.
    m_link.send(BoardInfo::REPLY, identity().replyPayload());
}
