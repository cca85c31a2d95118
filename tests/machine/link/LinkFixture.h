// Test helpers for the board link: a recording receiver, a program-side port and link, raw pty I/O.
#pragma once

#include "machine/link/AcmPort.h"
#include "machine/link/Packet.h"
#include "machine/link/PacketLink.h"
#include "machine/link/PacketRecipient.h"
#include "platform/PathRoot.h"
#include "support/HangBound.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QElapsedTimer>
#include <QList>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <poll.h>
#include <unistd.h>

// Keeps every packet it receives, with the link id, for the test thread to wait on.
class RecordingRecipient : public PacketRecipient {
public:
    struct Received {
        int linkId;
        uint16_t type;
        QByteArray payload;
    };

    void receive(int linkId, const Packet* packet) override
    {
        std::lock_guard locker(m_lock);
        m_received.append({linkId, packet->type,
                           QByteArray(reinterpret_cast<const char*>(packet->payload), packet->length)});
        m_changed.notify_all();
    }
    // Waits until at least `count` packets have arrived; false on time-out (by default only a hang).
    bool waitFor(int count, int timeoutMs = HANG_BOUND_MS)
    {
        std::unique_lock locker(m_lock);
        return m_changed.wait_for(locker, std::chrono::milliseconds(timeoutMs),
                                  [&] { return m_received.size() >= count; });
    }
    QList<Received> received() const
    {
        std::lock_guard locker(m_lock);
        return m_received;
    }
    int count() const
    {
        std::lock_guard locker(m_lock);
        return int(m_received.size());
    }

private:
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    QList<Received> m_received;
};

// The program's side of one board: a port on an instrument device path and its link, taken down
// in the order the link needs (reader stopped, link joined, then the port). Tests tick machines
// back to back rather than 50 ms apart, so a send waits for the board's side to make room in the
// send ring (bounded only to catch a hang) rather than meet a ring a starved board thread left full.
class ProgramLink {
public:
    ProgramLink(const QString& portName, const QString& devicePath = QStringLiteral("/dev/ttyACM0"),
                int linkId = 4)
        : port(portName)
    {
        port.setDevice(PathRoot::map(devicePath));
        connected = port.connect();
        link = std::make_unique<PacketLink>(linkId, portName);
        link->setPort(&port);
        link->setRoomWait(HANG_BOUND_MS);
    }
    ~ProgramLink()
    {
        port.reader.stop();
        link.reset();
    }
    void listen(RecordingRecipient* recipient, QList<int> types) { link->setHandler(recipient, &types); }
    bool send(uint16_t type, const QByteArray& payload)
    {
        if (payload.size() > Packet::MAX_PAYLOAD)
            return false;
        Packet packet{};
        packet.type = type;
        packet.length = uint16_t(payload.size());
        std::copy(payload.begin(), payload.end(), packet.payload);
        return link->sendPacket(&packet);
    }

    AcmPort port;
    bool connected = false;
    std::unique_ptr<PacketLink> link;
};

// Fills the program's send ring, in frames of at most 1000 payload bytes, until exactly `room`
// bytes are free; the line must be stopped so nothing leaves it. False if a frame was refused.
inline bool fillSendRingLeaving(ProgramLink& program, int room)
{
    int left = PortWriter::RING_SIZE - room;
    while (left > 1010) {
        if (!program.send(0x0390, QByteArray(1000, char(0x11))))
            return false;
        left -= 1005;
    }
    if (left > 1005) {
        if (!program.send(0x0390, QByteArray(500, char(0x11))))
            return false;
        left -= 505;
    }
    return left >= 5 && program.send(0x0390, QByteArray(left - 5, char(0x11)))
           && program.port.writer.canEnqueue(room) && !program.port.writer.canEnqueue(room + 1);
}

// Reads from a descriptor until `count` bytes have come or `timeoutMs` has passed (by default only
// a hang).
inline QByteArray readBytes(int fd, int count, int timeoutMs = HANG_BOUND_MS)
{
    QByteArray bytes;
    QElapsedTimer timer;
    timer.start();
    while (bytes.size() < count && timer.elapsed() < timeoutMs) {
        pollfd pfd = {fd, POLLIN, 0};
        if (::poll(&pfd, 1, 20) <= 0)
            continue;
        char buffer[4096];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0)
            bytes.append(buffer, got);
    }
    return bytes;
}

// Writes all bytes to a descriptor, waiting while it is full.
inline bool writeBytes(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written > 0) {
            done += written;
            continue;
        }
        pollfd pfd = {fd, POLLOUT, 0};
        if (::poll(&pfd, 1, 1000) <= 0)
            return false;
    }
    return true;
}

// The CPU time used by the threads this process started after it was made (a board's, a port's),
// in milliseconds. Threads an earlier test in the same process left running, and the test's own,
// do not count, so a check that a link's threads do not spin sees only those threads.
class NewThreadsCpu {
public:
    NewThreadsCpu() : m_before(threadIds()) {}
    double ms() const
    {
        double total = 0;
        for (const QString& id : threadIds()) {
            if (m_before.contains(id))
                continue;
            QFile stat(QStringLiteral("/proc/self/task/%1/schedstat").arg(id));
            // The first figure is the nanoseconds the thread has run; a thread that ended is gone.
            if (stat.open(QIODevice::ReadOnly))
                total += stat.readAll().split(' ').value(0).toDouble() / 1e6;
        }
        return total;
    }

private:
    static QStringList threadIds() { return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot); }
    QStringList m_before;
};

inline QByteArray bytesOf(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (const int value : values)
        bytes.append(char(value));
    return bytes;
}
