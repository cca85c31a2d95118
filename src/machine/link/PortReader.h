// The reader thread of a serial port and its receive ring.
#pragma once

#include "machine/link/PortThread.h"

#include <condition_variable>
#include <mutex>

// Reads the device one byte at a time into a 600-byte receive ring; the link's thread takes the
// bytes out. The reader waits in poll, which stop() ends at once.
class PortReader : public PortThread {
public:
    static constexpr int RING_SIZE = 600;

    explicit PortReader(const QString& name);
    ~PortReader() override;

    // Puts one byte into the ring, waiting while it is full; drops it once stopped.
    void enqueInput(unsigned char byte);
    // The next byte as 0 to 255, waiting while the ring is empty; -1 once stopped, even when
    // bytes remain.
    int dequeInput();
    // Ends the thread and every wait on the ring.
    void stop();

protected:
    void run() override;

private:
    // How long poll waits before it looks at the stop flag again.
    static constexpr int POLL_TIMEOUT_MS = 1000;
    // The pause after a failed poll, so a broken descriptor cannot make the thread spin.
    static constexpr int BACK_OFF_MS = 1000;

    std::condition_variable m_notEmpty;
    std::condition_variable m_notFull;
    std::mutex m_lock;
    unsigned char m_ring[RING_SIZE];
    int m_count = 0;
    int m_writePosition = 0;
    int m_readPosition = 0;
};
