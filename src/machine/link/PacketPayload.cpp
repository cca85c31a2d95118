// The length check a receiver makes before it reads a packet's payload words.
#include "machine/link/PacketPayload.h"

#include "Log.h"
#include "machine/link/Packet.h"

bool payloadHolds(const Packet* packet, int bytes, const QString& receiver)
{
    if (packet->length >= bytes)
        return true;
    LOG_CON_FILE(LogLevel::WARN, QStringLiteral("%1: short packet dropped: type = %2, length = %3, needs %4")
                                     .arg(receiver)
                                     .arg(packet->type)
                                     .arg(packet->length)
                                     .arg(bytes));
    return false;
}
