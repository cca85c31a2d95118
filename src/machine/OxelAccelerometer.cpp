// An accelerometer on a board: keeps the two words of its last report.
#include "machine/OxelAccelerometer.h"

#include "Log.h"
#include "machine/link/DeviceAttachment.h"
#include "machine/link/Packet.h"
#include "machine/link/PacketLink.h"
#include "machine/link/PacketPayload.h"

void OxelAccelerometer::setLink(PacketLink* link_)
{
    attachDeviceLink(&link, link_);
}

bool OxelAccelerometer::init()
{
    // Never freed: the link may hand it a packet as long as the link lives.
    recipient = new Recipient(this);
    registerDeviceRecipient(link, recipient, {ACCELERATION});
    return true;
}

void OxelAccelerometer::Recipient::receive(int, const Packet* packet)
{
    DPRINTF(LogLevel::ALL, ": packet type = %x\n", packet->type);
    if (packet->type != ACCELERATION || !payloadHolds(packet, 4, QStringLiteral("accelerometer")))
        return;
    const unsigned char* words = packet->payload;
    QMutexLocker locker(&m_owner->lock);
    m_owner->secondWord = words[2] | (words[3] << 8);
    m_owner->firstWord = words[0] | (words[1] << 8);
}
