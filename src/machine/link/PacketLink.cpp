// The packet layer of one board port: frames and queues packets out, parses and dispatches in.
#include "machine/link/PacketLink.h"

#include "Log.h"
#include "Tools.h"
#include "machine/FaultHandler.h"
#include "machine/link/AcmPort.h"
#include "machine/link/HexDump.h"
#include "machine/link/PacketRecipient.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace {
// The rotor actuator command, whose frames are traced on the console.
constexpr int ACTUATOR_COMMAND = 917;
// The board's error report, which comes too often to be dumped.
constexpr int GLOBAL_ERROR_REPORT = 898;
// A dump shows at most this many bytes of a packet.
constexpr int DUMP_BYTES = 16;
}  // namespace

PacketLink::PacketLink(int linkId, const QString& name) : m_linkId(linkId), m_name(name)
{
    DPRINTF(LogLevel::ALL, ": %s\n", CSTR(m_name));
}

PacketLink::~PacketLink()
{
    DPRINTF(LogLevel::ALL, ": %s: await thread shutdown\n", CSTR(m_name));
    if (m_thread.joinable())
        m_thread.join();
    DPRINTF(LogLevel::ALL, ": %s: end\n", CSTR(m_name));
}

void PacketLink::setPort(AcmPort* port)
{
    if (m_thread.joinable())
        return;
    m_port = port;
    m_thread = std::thread(&PacketLink::run, this);
}

void PacketLink::setHandler(PacketRecipient* recipient, QList<int>* types)
{
    std::unique_lock locker(m_registryLock);
    for (const int type : *types) {
        if (recipient) {
            DPRINTF(LogLevel::ALL, ": %s: add handler for %04x\n", CSTR(m_name), type);
            m_registry[type].append(recipient);
        } else if (!m_registry.contains(type)) {
            DPRINTF(LogLevel::ALL, ": %s: delete: no handler for %04x\n", CSTR(m_name), type);
        } else {
            DPRINTF(LogLevel::ALL, ": %s: delete handler for %04x\n", CSTR(m_name), type);
            m_registry.remove(type);
        }
    }
    // A dispatch may have copied a removed receiver before the lock was taken: wait until it has
    // finished, so the caller may delete the receiver once this returns. A receiver removing
    // itself or another runs on the link's thread, inside that dispatch, and must not wait.
    if (!recipient && m_dispatchingThread != std::this_thread::get_id())
        m_dispatchDone.wait(locker, [this] { return m_dispatchingThread == std::thread::id(); });
}

bool PacketLink::sendPacketWithData(Packet* packet, int dataLength, const unsigned char* data)
{
    const auto* record = reinterpret_cast<const unsigned char*>(packet);
    const int type = record[0] | (record[1] << 8);
    const int length = record[2] | (record[3] << 8);
    // A frame longer than a board accepts, or data longer than the frame, would be read past its
    // record and be dropped by the board anyway: refuse it.
    if (length > Packet::MAX_PAYLOAD || dataLength < 0 || dataLength > length) {
        reportFault(e_fault(800), LOC_SHORT + QStringLiteral(": bad length %1/%2").arg(length).arg(dataLength));
        return false;
    }
    const int recordBytes = length - dataLength + 4;
    if (type == ACTUATOR_COMMAND) {
        // The frame's bytes as they go out: the record's part, then the data.
        QByteArray frame(reinterpret_cast<const char*>(record), recordBytes);
        if (dataLength > 0)
            frame.append(reinterpret_cast<const char*>(data), dataLength);
        LOG_CON(LogLevel::TRACE, QStringLiteral("data/size = %1/%2")
                                     .arg(binToHexStr(frame.constData(), short(frame.size())))
                                     .arg(length + 4));
    }

    QMutexLocker locker(&m_sendLock);
    // A port that never opened has no writer thread to drain its ring: refuse rather than let a
    // later send wait for room for ever.
    if (!m_port || !m_port->connected()) {
        reportFault(e_fault(800), LOC_SHORT + QStringLiteral(": port not connected"));
        return false;
    }
    // Room for the frame as it goes on the wire, escape bytes doubled, so queueing never waits.
    const int wireBytes = 1 + FrameCodec::escapedSize(record, recordBytes)
                          + (dataLength > 0 ? FrameCodec::escapedSize(data, dataLength) : 0);
    if (!hasRoom(wireBytes)) {
        reportFault(e_fault(800), LOC_SHORT + QStringLiteral(": queue full"));
        return false;
    }
    m_port->writer.enqueue(char(FrameCodec::ESCAPE));
    m_port->writer.enqueue(record, recordBytes);
    if (dataLength > 0)
        m_port->writer.enqueue(data, dataLength);
    return true;
}

bool PacketLink::hasRoom(int bytes) const
{
    if (m_port->writer.canEnqueue(bytes))
        return true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_roomWaitMs.load());
    while (std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (m_port->writer.canEnqueue(bytes))
            return true;
    }
    return false;
}

void PacketLink::run()
{
    DPRINTF(LogLevel::ALL, ": %s: BEGIN\n", CSTR(m_name));
    while (runPacketParsing()) {
    }
    DPRINTF(LogLevel::ALL, "PacketLink::run(%s): END\n", CSTR(m_name));
}

bool PacketLink::runPacketParsing()
{
    const int byte = m_port->reader.dequeInput();
    if (byte < 0)
        return false;
    switch (m_parser.feed(static_cast<unsigned char>(byte))) {
    case FrameStatus::NeedMore:
    case FrameStatus::BadLength:
        break;
    case FrameStatus::BadEmpty:
        DPRINTF(LogLevel::ALL, ": FAIL: Illegal non-payload packet type = %04x\n", m_parser.packet().type);
        break;
    case FrameStatus::Frame:
        if (m_parser.packet().length == 0)
            DPRINTF(LogLevel::ALL, ": Legal non-payload packet type = %04x\n", m_parser.packet().type);
        parsePacketPayload();
        break;
    }
    return true;
}

void PacketLink::parsePacketPayload()
{
    const Packet* packet = &m_parser.packet();
    if (packet->type != GLOBAL_ERROR_REPORT && Log::Instance()->enabled(LogLevel::ALL)) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(packet);
        QByteArray dump;
        const int shown = std::min(packet->length + 4, DUMP_BYTES);
        for (int i = 0; i < shown; ++i)
            byteToHex(&dump, bytes + i);
        DPRINTF(LogLevel::ALL, ": %s: (%2d)%s\n", CSTR(m_name), packet->length + 4, dump.constData());
    }

    // A copy of its own, not a share of the registry's list: a list shared between threads would
    // count its references without ordering them against the registry's next append.
    std::vector<PacketRecipient*> recipients;
    {
        std::lock_guard locker(m_registryLock);
        const auto registered = m_registry.constFind(packet->type);
        if (registered != m_registry.cend())
            recipients.assign(registered->cbegin(), registered->cend());
        if (!recipients.empty())
            m_dispatchingThread = std::this_thread::get_id();
    }
    if (recipients.empty()) {
        DPRINTF(LogLevel::ALL, ": %s: FAIL: Illegal packet type = %04x\n", CSTR(m_name), packet->type);
        return;
    }
    for (PacketRecipient* recipient : recipients) {
        DPRINTF(LogLevel::ALL, ": %s: call recipient: packet type = %04x\n", CSTR(m_name), packet->type);
        recipient->receive(m_linkId, packet);
    }
    {
        std::lock_guard locker(m_registryLock);
        m_dispatchingThread = std::thread::id();
    }
    m_dispatchDone.notify_all();
}

void PacketLink::byteToHex(QByteArray* text, const void* byte)
{
    HexDump::appendByte(text, byte);
}
