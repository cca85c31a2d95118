// The keys of the motor board and of I/O boards from software 1.10: key id and state in 961.
#include "machine/OxelButtonsMotor.h"

#include "Log.h"
#include "machine/link/DeviceAttachment.h"
#include "machine/link/Packet.h"
#include "machine/link/PacketPayload.h"

#include <cstring>

namespace {
constexpr int PRESSED = 1;
}

OxelButtonsMotor::OxelButtonsMotor(const QString& name_) : OxelButtons(name_)
{
    DPRINTF(LogLevel::ALL, ": %s\n", CSTR(name));
    registerMessageType();
}

void OxelButtonsMotor::setLink(PacketLink* link_)
{
    attachDeviceLink(&link, link_);
}

bool OxelButtonsMotor::init()
{
    DPRINTF(LogLevel::ALL, ": %s\n", CSTR(name));
    // Never freed: the link may hand it a packet as long as the link lives.
    recipient = new Recipient(this);
    registerDeviceRecipient(link, recipient, {KEY_STATE});
    return true;
}

void OxelButtonsMotor::Recipient::receive(int, const Packet* packet)
{
    const QString text = QStringLiteral("packet->type = %1").arg(packet->type);
    LOG_CON(LogLevel::ALL, text);
    LOG_FILE(LogLevel::ALL, text);
    if (packet->type != KEY_STATE || !payloadHolds(packet, 4, m_owner->name))
        return;
    ButtonsMotorResponsePacket keys;
    std::memcpy(&keys, packet, sizeof keys);
    processKeys(&keys);
}

void OxelButtonsMotor::Recipient::processKeys(const ButtonsMotorResponsePacket* packet)
{
    if (packet->state != PRESSED)
        return;
    LOG_CON(LogLevel::ALL, QStringLiteral("packet->keyid/state = %1/%2").arg(packet->keyid).arg(packet->state));
    const Key* key = keyFor(packet->keyid);
    if (!key)
        return;
    LOG_CON(LogLevel::ALL, QLatin1String(key->name));
    m_owner->emitKey(*key);
}
