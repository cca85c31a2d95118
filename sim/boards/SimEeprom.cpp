// The EEPROM of the simulated I/O board, kept in a file under the path root.
#include "boards/SimEeprom.h"

#include "platform/PathRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

// PathRoot::map places this instrument path under the path root.
const QString SimEeprom::FILE_PATH = QStringLiteral("/sim/ioboard-eeprom.bin");

namespace {
// A little-endian 16-bit word at byte offset `at`; callers check the payload length first.
int word(const BoardPacket& packet, size_t at)
{
    return packet.payload[at] | (packet.payload[at + 1] << 8);
}

void appendWord(QByteArray& bytes, int value)
{
    bytes.append(char(value & 0xff));
    bytes.append(char((value >> 8) & 0xff));
}
}  // namespace

// Memory starts all zero and the saved bytes overwrite its start. A short file leaves the rest
// zero, and no more than SIZE bytes are read.
SimEeprom::SimEeprom(BoardLink& link) : m_link(link), m_memory(SIZE, '\0')
{
    QFile file(PathRoot::map(FILE_PATH));
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray saved = file.read(SIZE);
        std::copy(saved.begin(), saved.end(), m_memory.begin());
    }
    m_link.respond(WRITE, [this](const BoardPacket& packet) { write(packet); });
    m_link.respond(READ, [this](const BoardPacket& packet) { read(packet); });
    // The reply is four little-endian words: 2048, 16, 0, 16.
    m_link.respond(INFO, [this](const BoardPacket&) {
        QByteArray reply;
        for (const int value : {SIZE, BLOCK, 0, BLOCK})
            appendWord(reply, value);
        m_link.send(INFO, reply);
    });
}

void SimEeprom::setFaults(const Faults& faults)
{
    std::lock_guard locker(m_lock);
    m_faults = faults;
}

SimEeprom::Faults SimEeprom::faults() const
{
    std::lock_guard locker(m_lock);
    return m_faults;
}

QByteArray SimEeprom::contents(int address, int count) const
{
    std::lock_guard locker(m_lock);
    return m_memory.mid(address, count);
}

// The payload is address, count, then data. Payloads under 4 bytes get no reply. The count is cut
// to the data actually sent, and bytes past the end of memory are dropped, yet the reply still
// goes out. For example, address 2040 with 16 bytes stores 8.
void SimEeprom::write(const BoardPacket& packet)
{
    if (packet.payload.size() < 4)
        return;
    std::lock_guard locker(m_lock);
    if (m_faults.writeSilent)
        return;
    const int address = word(packet, 0);
    const int count = std::min<int>(word(packet, 2), int(packet.payload.size()) - 4);
    for (int i = 0; i < count && address + i < SIZE; ++i)
        m_memory[address + i] = char(packet.payload[4 + size_t(i)]);
    save();
    m_link.send(WRITE, QByteArray(2, '\0'));
}

// The address is clamped to SIZE and the count to what lies after it; the reply echoes the address
// and the count actually sent. For example, address 2040 asking 16 bytes gets 8.
void SimEeprom::read(const BoardPacket& packet)
{
    if (packet.payload.size() < 4)
        return;
    std::lock_guard locker(m_lock);
    if (m_faults.readSilent)
        return;
    const int address = std::min(word(packet, 0), SIZE);
    int count = std::min(word(packet, 2), SIZE - address);
    // The fault can only shorten the reply, never lengthen it.
    if (m_faults.shortRead >= 0)
        count = std::min(count, m_faults.shortRead);
    QByteArray reply;
    appendWord(reply, address);
    appendWord(reply, count);
    reply.append(m_memory.mid(address, count));
    m_link.send(READ, reply);
}

// QSaveFile writes to a temporary file that replaces the old one only on commit, so a failed write
// leaves the old contents. Failures are not reported.
void SimEeprom::save()
{
    const QString path = PathRoot::map(FILE_PATH);
    QDir().mkpath(QFileInfo(path).path());
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(m_memory);
        file.commit();
    }
}
