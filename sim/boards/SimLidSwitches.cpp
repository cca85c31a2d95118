// The lid switches on a simulated board: lid status on query and on every change.
#include "boards/SimLidSwitches.h"

SimLidSwitches::SimLidSwitches(BoardLink& link, SimLid& lid) : m_link(link), m_lid(lid)
{
    // The answer and the first report are sent under the lid's lock, as every change's report is,
    // so the program never gets a status after the report of a newer one.
    const auto reportState = [this] { m_lid.withState([this](bool closed) { report(closed); }); };
    m_link.respond(LID_STATUS, [reportState](const BoardPacket&) { reportState(); });
    m_lid.setListener([this](bool closed) { report(closed); });
    reportState();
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
