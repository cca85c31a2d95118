// A simulated board on its own pseudo-terminal, answering identification.
#include "boards/SimBoard.h"

SimBoard::SimBoard(const QString& devicePath, uint16_t boardId, uint16_t softwareVersion) : m_link(devicePath)
{
    m_identity.boardId = boardId;
    m_identity.swVersion = softwareVersion;
    // The last byte is the board id's low byte, so boards whose ids differ in that byte report
    // different hardware ids.
    m_identity.hardwareId = {0x0a, 0x0b, 0x0c, 0x0d, 0x0e, uint8_t(boardId)};
    m_link.respond(BoardInfo::REQUEST, [this](const BoardPacket& p) { answerBoardInfo(p); });
}

BoardIdentity SimBoard::identity() const
{
    std::lock_guard locker(m_stateLock);
    return m_identity;
}

void SimBoard::setIdentity(const BoardIdentity& identity)
{
    std::lock_guard locker(m_stateLock);
    m_identity = identity;
}

void SimBoard::answerBoardInfo(const BoardPacket&)
{
    // identity() copies under m_stateLock, so the reply is built and sent without holding it.
    m_link.send(BoardInfo::REPLY, identity().replyPayload());
}
