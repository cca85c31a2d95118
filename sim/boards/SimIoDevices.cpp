// The lid latch, lamp and fan of the simulated I/O board.
#include "boards/SimIoDevices.h"

namespace {
// The first payload word, or -1 when the packet has none.
int firstWord(const BoardPacket& packet)
{
    if (packet.payload.size() < 2)
        return -1;
    return packet.payload[0] | (packet.payload[1] << 8);
}
}  // namespace

SimIoDevices::SimIoDevices(BoardLink& link, SimLid& lid) : m_link(link), m_lid(lid)
{
    m_link.respond(LID_OPEN, [this](const BoardPacket&) {
        ++m_latchPulses;
        m_lid.popLatch();
    });
    m_link.respond(LAMP, [this](const BoardPacket& packet) {
        const int level = firstWord(packet);
        if (level < 0)
            return;
        m_lampLevel = level;
        const char reply[2] = {char(level & 0xff), char(level >> 8)};
        m_link.send(LAMP_REPLY, QByteArray(reply, 2));
    });
    m_link.respond(FAN, [this](const BoardPacket& packet) {
        const int setting = firstWord(packet);
        if (setting >= 0)
            m_fanOn = setting != 0;
    });
}
