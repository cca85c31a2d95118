// The lid switches and the lid latch: one class, two instances.
#include "machine/OxelLid.h"

#include "Log.h"
#include "machine/BoardCommand.h"
#include "machine/link/Packet.h"
#include "machine/link/PacketLink.h"
#include "machine/link/PacketPayload.h"

#include <QDateTime>

#include <cstring>

// Shared by both instances, the switches and the latch.
int OxelLid::SENSE_INTERVAL = 1;

// The clock is held in a std::function so it can be replaced.
OxelLid::OxelLid(const QString& name_) : name(name_), secondsNow([] { return QDateTime::currentSecsSinceEpoch(); })
{
    DPRINTF(LogLevel::ALL, ": %s\n", CSTR(name));
}

bool OxelLid::init()
{
    DPRINTF(LogLevel::ALL, ": %s\n", CSTR(name));
    // Never freed: the link may hand it a packet as long as the link lives.
    recipient = new OxelLidRecipient(this);
    QList<int> types{LID_STATUS};
    link->setHandler(recipient, &types);
    return true;
}

void OxelLid::open()
{
    BoardCommand::send(link, LID_OPEN);
}

void OxelLid::query()
{
    DPRINTF(LogLevel::ALL, ": %s\n", CSTR(name));
    BoardCommand::send(link, LID_STATUS);
}

void OxelLid::slice_4Hz()
{
    // lastQueryTime starts at 0, so the first slice queries at once. With SENSE_INTERVAL 1, about
    // every fourth 4 Hz slice sends a query.
    const int64_t now = secondsNow();
    if (now - lastQueryTime < SENSE_INTERVAL)
        return;
    lastQueryTime = now;
    DPRINTF(LogLevel::ALL, ": %s send query\n", CSTR(name));
    BoardCommand::send(link, LID_STATUS);
}

void OxelLid::OxelLidRecipient::receive(int, const Packet* packet)
{
    DPRINTF(LogLevel::ALL, ": packet type = %x\n", packet->type);
    // The payload must hold the 2-byte status before the reply is copied.
    if (packet->type != LID_STATUS || !payloadHolds(packet, int(sizeof(int16_t)), m_owner->name))
        return;
    QueryLidResponsePacket reply;
    std::memcpy(&reply, packet, sizeof reply);
    processQueryLid(&reply);
}

void OxelLid::OxelLidRecipient::processQueryLid(const QueryLidResponsePacket* packet)
{
    DPRINTF(LogLevel::ALL, ": status = %d\n", packet->status);
    // The release store pairs with the acquire load of the reader on the main thread.
    m_owner->status.store(packet->status, std::memory_order_release);
}
