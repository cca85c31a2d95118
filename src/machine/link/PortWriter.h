// The writer thread of a serial port and its send ring.
#pragma once

#include "machine/link/PortThread.h"

#include <QByteArray>

#include <atomic>
#include <condition_variable>
#include <mutex>

// Drains a 7000-byte send ring to the device. One producer (the sending thread) fills the ring;
// this thread writes it out, as many bytes per write as lie in one piece of the ring.
class PortWriter : public PortThread {
public:
    static constexpr int RING_SIZE = 7000;

    explicit PortWriter(const QString& name);
    ~PortWriter() override;

    // Whether the ring has room for `n` more bytes. Reads the count without the lock: only the
    // writer thread changes it meanwhile, and it only makes room.
    bool canEnqueue(int n) const { return RING_SIZE - m_count.load(std::memory_order_acquire) >= n; }
    // Queues one byte as it is.
    void enqueue(char byte);
    // Queues `n` bytes, writing every escape byte (0x1B) twice.
    void enqueue(const void* data, int n);

    // Waits for queued bytes; returns how many lie in one piece from the read position, 0 once
    // stopped.
    int canDequeue();
    // Gives `n` written bytes back to the ring.
    void didDequeue(int n);
    // Ends the thread and every wait on the ring; bytes still queued are dropped.
    void stop();

    // Appends one byte to a dump text as a blank and two lowercase hexadecimal digits, as the
    // packet link's dump does.
    static void byteToHex(QByteArray* text, const void* byte);

protected:
    void run() override;

private:
    // Stores `n` bytes, waiting while the ring is full; drops them once stopped.
    void addToQueue(const unsigned char* bytes, int n);

    // The time the writer waits before trying a failing device again.
    static constexpr int BACK_OFF_MS = 200;

    std::condition_variable m_notEmpty;
    std::condition_variable m_notFull;
    std::mutex m_lock;
    unsigned char m_ring[RING_SIZE];
    std::atomic<int> m_count{0};
    int m_writePosition = 0;
    int m_readPosition = 0;
};
