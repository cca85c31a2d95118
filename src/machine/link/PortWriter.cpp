// The writer thread of a serial port and its send ring.
#include "machine/link/PortWriter.h"

#include "Log.h"
#include "machine/FaultHandler.h"
#include "machine/link/FrameParser.h"
#include "machine/link/HexDump.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <unistd.h>

PortWriter::PortWriter(const QString& name) : PortThread(name) {}

PortWriter::~PortWriter()
{
    stop();
    wait();
}

void PortWriter::enqueue(char byte)
{
    const auto value = static_cast<unsigned char>(byte);
    addToQueue(&value, 1);
}

void PortWriter::enqueue(const void* data, int n)
{
    // Doubled in pieces through a small buffer, so each piece is one hand-over to the writer.
    const auto* bytes = static_cast<const unsigned char*>(data);
    unsigned char piece[256];
    int used = 0;
    for (int i = 0; i < n; ++i) {
        piece[used++] = bytes[i];
        if (bytes[i] == FrameCodec::ESCAPE)
            piece[used++] = bytes[i];
        if (used >= int(sizeof piece) - 1) {
            addToQueue(piece, used);
            used = 0;
        }
    }
    if (used > 0)
        addToQueue(piece, used);
}

void PortWriter::addToQueue(const unsigned char* bytes, int n)
{
    while (n > 0) {
        if (isStopped())
            return;
        int room;
        {
            std::unique_lock locker(m_lock);
            m_notFull.wait(locker, [this] { return m_count.load() < RING_SIZE || isStopped(); });
            room = RING_SIZE - m_count.load();
        }
        if (isStopped())
            return;
        // The bytes go in outside the lock: the write position belongs to this side alone.
        const int take = std::min(n, room);
        for (int i = 0; i < take; ++i) {
            m_ring[m_writePosition] = bytes[i];
            m_writePosition = (m_writePosition + 1) % RING_SIZE;
        }
        bytes += take;
        n -= take;
        std::lock_guard locker(m_lock);
        m_count.fetch_add(take, std::memory_order_release);
        m_notEmpty.notify_all();
    }
}

int PortWriter::canDequeue()
{
    if (isStopped())
        return 0;
    std::unique_lock locker(m_lock);
    m_notEmpty.wait(locker, [this] { return m_count.load() > 0 || isStopped(); });
    if (isStopped())
        return 0;
    return std::min(m_count.load(), RING_SIZE - m_readPosition);
}

void PortWriter::didDequeue(int n)
{
    m_readPosition = (m_readPosition + n) % RING_SIZE;
    std::lock_guard locker(m_lock);
    m_count.fetch_sub(n, std::memory_order_release);
    m_notFull.notify_all();
}

void PortWriter::stop()
{
    signalStop();
    std::lock_guard locker(m_lock);
    m_notEmpty.notify_all();
    m_notFull.notify_all();
}

void PortWriter::byteToHex(QByteArray* text, const void* byte)
{
    HexDump::appendByte(text, byte);
}

void PortWriter::run()
{
    // A failure episode lasts until a write succeeds again; its fault is raised once.
    bool failing = false;
    for (;;) {
        const int n = canDequeue();
        if (n == 0)
            break;
        const ssize_t written = ::write(m_fd, m_ring + m_readPosition, size_t(n));
        if (written > 0) {
            failing = false;
            didDequeue(int(written));
            continue;
        }
        if (written == 0 || errno == EAGAIN || errno == EINTR) {
            // The device is busy (the line is flow-controlled): wait until it takes bytes again.
            waitForDevice(POLLOUT, -1);
            continue;
        }
        if (!failing) {
            failing = true;
            reportFault(connectionFault(),
                        QStringLiteral(": %1: ERROR: wrote = %2: ").arg(m_name).arg(written) + LOC_FULL);
        }
        waitForStop(BACK_OFF_MS);
    }
}
