// The keys of I/O boards older than software 1.10: key codes in packet 906.
#include "machine/OxelButtonsIO.h"

#include "Log.h"
#include "machine/link/DeviceAttachment.h"
#include "machine/link/Packet.h"
#include "machine/link/PacketPayload.h"

#include <cstring>

OxelButtonsIO::OxelButtonsIO(const QString& name_) : OxelButtons(name_)
{
    DPRINTF(LogLevel::ALL, ": %s\n", CSTR(name));
    registerMessageType();
}

void OxelButtonsIO::setLink(PacketLink* link_)
{
    attachDeviceLink(&link, link_);
}

bool OxelButtonsIO::init()
{
    DPRINTF(LogLevel::ALL, ": %s\n", CSTR(name));
    // Never freed: the link may hand it a packet as long as the link lives.
    recipient = new Recipient(this);
    registerDeviceRecipient(link, recipient, {KEY_CODE, IGNORED_KEY_REPORT});
    return true;
}

void OxelButtonsIO::Recipient::receive(int, const Packet* packet)
{
    DPRINTF(LogLevel::ALL, ": packet type = %x\n", packet->type);
    if (packet->type != KEY_CODE || !payloadHolds(packet, 2, m_owner->name))
        return;
    ButtonsResponsePacket keys;
    std::memcpy(&keys, packet, sizeof keys);
    processKeys(&keys);
}

void OxelButtonsIO::Recipient::processKeys(const ButtonsResponsePacket* packet)
{
    LOG_CON(LogLevel::ALL, QStringLiteral("HERE %1").arg(QStringLiteral("packet->key_code = %1").arg(packet->key_code)));
    const Key* key = keyFor(packet->key_code);
    if (!key)
        return;
    LOG_CON(LogLevel::ALL, QStringLiteral("HERE %1").arg(QLatin1String(key->name)));
    m_owner->emitKey(*key);
}
