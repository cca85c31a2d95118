// The board information probe: asks one board for its id, software version and hardware id.
#include "machine/MachineInfo.h"

#include "Log.h"
#include "Tools.h"
#include "machine/link/Packet.h"
#include "machine/link/PacketLink.h"
#include "machine/link/PacketPayload.h"
#include "machine/link/ReplyWait.h"

#include <algorithm>
#include <cstring>

static_assert(sizeof(MachineInfoPacket) == 4 + MachineInfo::EXTENDED_REPLY_BYTES, "reply record layout");

MachineInfo::MachineInfo(const QString& name_) : name(name_), wait(millisleep)
{
    DPRINTF(LogLevel::ALL, ": %s\n", CSTR(name));
}

bool MachineInfo::init()
{
    DPRINTF(LogLevel::ALL, ": %s\n", CSTR(name));
    // Never freed: the link may hand it a packet as long as the link lives.
    recipient = new MachineInfoRecipient(this);
    QList<int> types{REPLY};
    link->setHandler(recipient, &types);
    DPRINTF(LogLevel::ALL, ": %s: exit\n", CSTR(name));
    return true;
}

bool MachineInfo::probe()
{
    DPRINTF(LogLevel::ALL, ": %s\n", CSTR(name));
    Packet request{};
    request.type = REQUEST;
    request.length = 0;
    link->sendPacket(&request);
    const int remaining = waitForReply(responded, wait);
    const bool answered = responded.load(std::memory_order_acquire);
    DPRINTF(LogLevel::ALL, ": %s: %s (%d ms remaining)\n", CSTR(name), answered ? "success" : "FAIL", remaining);
    return answered;
}

QString MachineInfo::versionText(unsigned swVersion)
{
    return QString::asprintf("%d.%02d", swVersion / 100, swVersion % 100);
}

void MachineInfo::MachineInfoRecipient::receive(int, const Packet* packet)
{
    DPRINTF(LogLevel::ALL, ": packet type = %x\n", packet->type);
    if (packet->type != REPLY)
        return;
    if (!payloadHolds(packet, SHORT_REPLY_BYTES, m_owner->name))
        return;
    // Only the bytes the board sent are copied; the rest of the record stays zero and is not read.
    MachineInfoPacket reply{};
    std::memcpy(&reply, packet, 4 + std::min<int>(packet->length, EXTENDED_REPLY_BYTES));
    processMachineResponse(&reply);
}

void MachineInfo::MachineInfoRecipient::processMachineResponse(const MachineInfoPacket* packet)
{
    MachineInfo* info = m_owner;
    info->boardId = packet->boardId;
    info->swVersion = packet->swVersion;
    const int length = packet->length;
    info->extWord = 0xFFFF;
    std::fill(std::begin(info->extBlock), std::end(info->extBlock), 0);
    std::fill(std::begin(info->hardwareId), std::end(info->hardwareId), 0xFF);
    if (length > SHORT_REPLY_BYTES && length < EXTENDED_REPLY_BYTES)
        LOG_CON_FILE(LogLevel::WARN, QStringLiteral("%1: short extended board information: length = %2")
                                         .arg(info->name)
                                         .arg(length));
    // Each extended field is kept only when the reply holds it whole.
    if (length >= int(offsetof(MachineInfoPacket, extBlock)) - 4)
        info->extWord = packet->extWord;
    if (length >= int(offsetof(MachineInfoPacket, hardwareId)) - 4)
        std::memcpy(info->extBlock, packet->extBlock, sizeof info->extBlock);
    if (length >= EXTENDED_REPLY_BYTES)
        std::memcpy(info->hardwareId, packet->hardwareId, sizeof info->hardwareId);
    info->responded.store(true, std::memory_order_release);
}
