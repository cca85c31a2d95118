// The boards' global-error reports, turned into faults of the registry.
#include "machine/OxelGlobalError.h"

#include "Log.h"
#include "machine/FaultHandler.h"
#include "machine/link/Packet.h"
#include "machine/link/PacketLink.h"
#include "machine/link/PacketPayload.h"

#include <cstring>

namespace {

// The link ids reports arrive on; a report from any other link is only logged.
constexpr int IO_BOARD_LINK = 4;
constexpr int MOTOR_BOARD_LINK = 5;

// Fault by error code, indexed by code; 0 where a code raises nothing.
constexpr int IO_BOARD_FAULTS[] = {0, 416, 415, 412, 413, 414, 419, 417, 418, 601, 602, 0, 426};
// Indexed by the motor board's code: code 13 raises 260, while codes 0, 9 to 11 and 14 raise
// nothing.
constexpr int MOTOR_BOARD_FAULTS[] = {0,   274, 275, 276, 277, 278, 279, 280, 281, 0,
                                      0,   0,   264, 260, 0,   263, 265, 266, 267, 284};

template <size_t N>
int lookUp(const int (&table)[N], unsigned code)
{
    // Codes past the table's end give 0 instead of being read out of bounds: the I/O table has 13
    // entries, so code 13 gives 0.
    return code < N ? table[code] : 0;
}

}  // namespace

OxelGlobalError::OxelGlobalError(const QString& name_) : name(name_)
{
    DPRINTF(LogLevel::ALL, ": %s\n", CSTR(name));
}

bool OxelGlobalError::init(unsigned packetType_)
{
    LOG_TRACE_BEGIN();
    DPRINTF(LogLevel::ALL, ": %s\n", CSTR(name));
    link = nullptr;
    packetType = packetType_;
    // Never freed: the links may hand it a packet as long as they live.
    recipient = new GlobalErrorRecipient(this);
    // The same one-type list is registered with each link, so one recipient serves every board.
    QList<int> types{int(packetType)};
    for (PacketLink* each : std::as_const(links))
        each->setHandler(recipient, &types);
    LOG_TRACE_END();
    return true;
}

int OxelGlobalError::faultFor(int linkId, unsigned code)
{
    if (linkId == IO_BOARD_LINK)
        return lookUp(IO_BOARD_FAULTS, code);
    if (linkId == MOTOR_BOARD_LINK)
        return lookUp(MOTOR_BOARD_FAULTS, code);
    return 0;
}

void OxelGlobalError::GlobalErrorRecipient::receive(int linkId, const Packet* packet)
{
    DPRINTF(LogLevel::ALL, ": packet type = %x\n", packet->type);
    // Other packet types are dropped, as are reports whose payload lacks the 2 bytes of the code.
    if (packet->type != m_owner->packetType || !payloadHolds(packet, 2, m_owner->name))
        return;
    GlobalErrorPacket report;
    // The report is copied into an aligned local record of type, length and code before its fields
    // are read.
    std::memcpy(&report, packet, sizeof report);
    processGlobalError(linkId, &report);
}

void OxelGlobalError::GlobalErrorRecipient::processGlobalError(int linkId, const GlobalErrorPacket* packet)
{
    QString undefined;
    if (linkId == IO_BOARD_LINK) {
        DPRINTF(LogLevel::ALL, ": %s: SIO error = %d\n", CSTR(m_owner->name), packet->code);
        undefined = QStringLiteral("SIO LINK UNDEFINED GLOBAL ERROR ");
    } else if (linkId == MOTOR_BOARD_LINK) {
        DPRINTF(LogLevel::ALL, ": %s: MOTOR error = %d\n", CSTR(m_owner->name), packet->code);
        undefined = QStringLiteral("MOTOR LINK UNDEFINED GLOBAL ERROR ");
    } else {
        LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("UNDEFINED LINK"));
        return;
    }
    const int fault = faultFor(linkId, packet->code);
    // Code 0 and codes that map to nothing are only logged, with the text naming the board.
    if (fault == 0) {
        LOG_CON_FILE(LogLevel::TRACE, undefined);
        return;
    }
    reportFault(e_fault(fault), LOC_FULL);
}
