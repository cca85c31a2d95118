// The imaging lamp on the I/O board.
#include "machine/OxelLamp.h"

#include "Log.h"
#include "machine/BoardCommand.h"
#include "machine/link/DeviceAttachment.h"
#include "machine/link/Packet.h"
#include "machine/link/PacketLink.h"
#include "machine/link/PacketPayload.h"

OxelLamp::OxelLamp(const QString& name_) : name(name_) {}

void OxelLamp::setLink(PacketLink* link_)
{
    attachDeviceLink(&link, link_);
}

bool OxelLamp::init()
{
    // Never freed: the link may hand it a packet as long as the link lives.
    recipient = new Recipient(this);
    registerDeviceRecipient(link, recipient, {LAMP_REPLY});
    return true;
}

void OxelLamp::on(int intensity)
{
    BoardCommand::sendWord(link, LAMP_COMMAND, uint16_t(intensity));
}

void OxelLamp::off()
{
    BoardCommand::sendWord(link, LAMP_COMMAND, 0);
}

void OxelLamp::Recipient::receive(int, const Packet* packet)
{
    DPRINTF(LogLevel::ALL, ": packet type = %x\n", packet->type);
    if (packet->type != LAMP_REPLY || !payloadHolds(packet, 2, m_owner->name))
        return;
    m_owner->replyValue.store(packet->payload[0] | (packet->payload[1] << 8), std::memory_order_release);
}
