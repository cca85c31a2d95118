// The lid switches on a simulated board: lid status on query and on every change.
#include "boards/SimLidSwitches.h"

SimLidSwitches::SimLidSwitches(BoardLink& link, SimLid& lid) : m_link(link), m_lid(lid)
{
    m_link.respond(LID_STATUS, [this](const BoardPacket&) { report(m_lid.closed()); });
    m_lid.setListener([this](bool closed) { report(closed); });
    report(m_lid.closed());
}

SimLidSwitches::~SimLidSwitches()
{
    m_lid.setListener({});
    m_link.respond(LID_STATUS, {});
}

void SimLidSwitches::report(bool closed)
{
    const char status[2] = {char(closed ? 0 : 1), 0};
    m_link.send(LID_STATUS, QByteArray(status, 2));
}
