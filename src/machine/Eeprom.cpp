// One kind of EEPROM request to the I/O board (write 900, read 901, information 902).
#include "machine/Eeprom.h"

#include "Log.h"
#include "Tools.h"
#include "machine/FaultHandler.h"
#include "machine/link/Packet.h"
#include "machine/link/PacketLink.h"
#include "machine/link/PacketPayload.h"
#include "machine/link/ReplyWait.h"

#include <algorithm>
#include <cstring>

// Sends one EEPROM request and collects its reply across two threads. probe() packs `buffer` into
// a request under bufferLock, sends it and waits on `responded`. The recipient that init()
// registers runs on the link's thread: it checks the reply's type and size, stores the data or
// block words, then sets `responded` with release ordering. The static asserts pin both record
// layouts, so a cast to Packet and the fixed byte copies match the fields.
static_assert(sizeof(EepromPacket) == 8 + EepromPacket::MAX_DATA, "request record layout");
static_assert(sizeof(EepromInfoPacket) == 4 + EepromInfoPacket::PAYLOAD_BYTES, "information record layout");

Eeprom::Eeprom(const QString& name_, unsigned packetType_) : packetType(packetType_), name(name_), wait(millisleep)
{
    LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("(%1)").arg(name));
}

bool Eeprom::init()
{
    LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("(%1)").arg(name));
    // Never freed: the link may hand it a packet as long as the link lives.
    recipient = new EepromRecipient(this);
    QList<int> types{int(packetType)};
    // Only this object's packet type is registered, so each Eeprom handles just its own replies.
    link->setHandler(recipient, &types);
    DPRINTF(LogLevel::ALL, ": %s: exit\n", CSTR(name));
    return true;
}

bool Eeprom::probe()
{
    LOG_CON_FILE(LogLevel::ALL, QStringLiteral("(%1)").arg(name));
    // The flag is cleared before sending, so a flag left set by the previous reply is not taken as
    // this request's answer.
    responded.store(false, std::memory_order_relaxed);
    // The request is built in place, without allocation.
    EepromPacket request;
    {
        std::lock_guard locker(bufferLock);
        if (buffer.size() > EepromPacket::MAX_DATA) {
            LOG_CON_FILE(LogLevel::WARN, QStringLiteral("%1: request of %2 bytes refused, at most %3")
                                             .arg(name)
                                             .arg(buffer.size())
                                             .arg(EepromPacket::MAX_DATA));
            return false;
        }
        request.type = uint16_t(packetType);
        // The length counts the 4 header bytes plus the data. For 10 data bytes, count is 10 and
        // length is 14.
        request.length = uint16_t(buffer.size() + EepromPacket::HEADER_BYTES);
        request.leadWord = 0;
        request.count = uint16_t(buffer.size());
        std::memcpy(request.data, buffer.constData(), size_t(buffer.size()));
    }
    // The send comes after the lock is released, so the reply handler on the link's thread can
    // take bufferLock without waiting on this thread.
    link->sendPacket(reinterpret_cast<Packet*>(&request));
    const int remaining = waitForReply(responded, wait);
    // This acquire load pairs with the recipient's release stores, so once the flag reads true the
    // stored reply is visible.
    const bool answered = responded.load(std::memory_order_acquire);
    DPRINTF(LogLevel::ALL, ": %s: %s (%d ms remaining)\n\n", CSTR(name), answered ? "success" : "FAIL", remaining);
    return answered;
}

int Eeprom::calcLen(int address, int count) const
{
    // Worked example: infoWord2 64, infoWord4 64, address 100 give an offset of 36 and a span of
    // 28, so a count of 40 becomes 28. The uint16_t cast wraps a negative span to a large value,
    // and then count is returned.
    const int span = uint16_t(infoWord4.load() - (address & (infoWord2.load() - 1)));
    return span < count ? span : count;
}

QByteArray Eeprom::bufferCopy() const
{
    std::lock_guard locker(bufferLock);
    // Bytes of its own, not shared with the buffer that the link's thread replaces.
    return QByteArray(buffer.constData(), buffer.size());
}

void Eeprom::setBuffer(const QByteArray& bytes)
{
    std::lock_guard locker(bufferLock);
    buffer = QByteArray(bytes.constData(), bytes.size());
}

void Eeprom::resizeBuffer(int size)
{
    std::lock_guard locker(bufferLock);
    const qsizetype old = buffer.size();
    buffer.resize(size);
    // QByteArray::resize leaves grown bytes uninitialized, so they are zeroed here.
    if (size > old)
        std::fill(buffer.begin() + old, buffer.end(), '\0');
}

void Eeprom::EepromRecipient::receive(int, const Packet* packet)
{
    DPRINTF(LogLevel::ALL, ": packet type = %x\n", packet->type);
    // A packet of another type is ignored even when the link delivers it here.
    if (packet->type != m_owner->packetType)
        return;
    switch (packet->type) {
    case READ_EEPROM: {
        LOG_CON(LogLevel::ALL, QStringLiteral("HERE %1").arg(QLatin1String("READ_EEPROM")));
        if (!payloadHolds(packet, EepromPacket::HEADER_BYTES, m_owner->name))
            return;
        EepromPacket reply;
        // Only the 8 bytes of type, length, lead word and count are copied here; the data follows
        // separately, limited to count bytes.
        std::memcpy(&reply, packet, 8);
        // A count beyond the bytes the packet carries would read past them, and one beyond what
        // a request may ask answers no request: neither is a reply.
        const int carried = packet->length - EepromPacket::HEADER_BYTES;
        if (reply.count > carried || reply.count > EepromPacket::MAX_DATA) {
            LOG_CON_FILE(LogLevel::WARN, QStringLiteral("%1: read reply dropped: count = %2, data bytes = %3")
                                             .arg(m_owner->name)
                                             .arg(reply.count)
                                             .arg(carried));
            return;
        }
        // Worked example: length 20 leaves 16 data bytes, so a count of 16 is accepted and a count
        // of 17 was dropped above.
        std::memcpy(reply.data, packet->payload + EepromPacket::HEADER_BYTES, reply.count);
        processResponse(&reply);
        break;
    }
    case INFO_EEPROM: {
        if (!payloadHolds(packet, EepromInfoPacket::PAYLOAD_BYTES, m_owner->name))
            return;
        EepromInfoPacket reply;
        std::memcpy(&reply, packet, sizeof reply);
        processResponse(&reply);
        break;
    }
    case WRITE_EEPROM:
        LOG_CON(LogLevel::ALL, QStringLiteral("HERE %1").arg(QLatin1String("WRITE_EEPROM")));
        // A write reply carries nothing to keep; it only ends the wait.
        m_owner->responded.store(true, std::memory_order_release);
        break;
    default:
        break;
    }
}

void Eeprom::EepromRecipient::processResponse(const EepromPacket* packet)
{
    LOG_CON(LogLevel::ALL, QStringLiteral("HERE %1").arg(QStringLiteral("packet->count = %1").arg(packet->count)));
    {
        std::lock_guard locker(m_owner->bufferLock);
        m_owner->replyCount = packet->count;
        // A read reply with count 0 leaves the request bytes in the buffer but still sets
        // replyCount to 0.
        if (packet->count != 0) {
            LOG_CON(LogLevel::ALL, QStringLiteral("HERE %1").arg(binToHexStr(packet->data, short(packet->count))));
            m_owner->buffer = QByteArray(reinterpret_cast<const char*>(packet->data), packet->count);
            LOG_CON(LogLevel::ALL, QStringLiteral("HERE %1")
                                       .arg(binToHexStr(m_owner->buffer.constData(), short(m_owner->buffer.size()))));
        }
    }
    // The flag is set after the lock is released and the data stored, so probe never sees the flag
    // before the data.
    m_owner->responded.store(true, std::memory_order_release);
}

void Eeprom::EepromRecipient::processResponse(const EepromInfoPacket* packet)
{
    // bufferCopy takes bufferLock itself, so it is called here without holding the lock, since
    // std::mutex cannot be locked twice by one thread.
    const int bufferSize = int(m_owner->bufferCopy().size());
    LOG_CON(LogLevel::ALL, QStringLiteral("HERE %1")
                               .arg(QStringLiteral("packet->bytecount/parent->buffer.length() = %1/%2")
                                        .arg(packet->bytecount)
                                        .arg(bufferSize)));
    // The four words are replaced only when bytecount exceeds the current buffer size. Otherwise
    // fault 800 is reported and the old words stay.
    if (packet->bytecount > bufferSize) {
        m_owner->infoWord1 = packet->infoWord1;
        m_owner->infoWord2 = packet->infoWord2;
        m_owner->infoWord3 = packet->infoWord3;
        m_owner->infoWord4 = packet->infoWord4;
    } else {
        reportFault(e_fault(800), LOC_FULL + QStringLiteral(": recieved %1 bytes, expected %2")
                                                 .arg(packet->bytecount)
                                                 .arg(bufferSize));
    }
    // The flag is set on both branches, so probe() returns true even after the fault.
    m_owner->responded.store(true, std::memory_order_release);
}
