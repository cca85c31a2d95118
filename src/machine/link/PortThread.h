// What the two threads of a serial port share: name, descriptor, stop flag and wake-up.
#pragma once

#include "machine/Fault.h"

#include <QString>
#include <QThread>

#include <atomic>

// Base of a serial port's writer and reader threads. Besides the stop flag, stop() makes an
// event descriptor readable, so a thread waiting on the device or backing off returns at once.
class PortThread : public QThread {
public:
    explicit PortThread(const QString& name);
    ~PortThread() override;

    // Sets the descriptor of the open device; called before the thread is started.
    void setDescriptor(int fd) { m_fd = fd; }
    bool isStopped() const { return m_stopped.load(std::memory_order_acquire); }

protected:
    // Sets the stop flag and wakes the device waits. Waits on a ring are woken by the subclass.
    void signalStop();
    // Waits until the descriptor reports one of `events` or stop() is called; false on time-out
    // or stop. A negative time-out waits without limit.
    bool waitForDevice(short events, int timeoutMs);
    // Waits until stop() is called, for at most `timeoutMs` (without limit when negative).
    void waitForStop(int timeoutMs);
    // The connection fault of this port's board: 409 for the I/O board ("sio"), else 282.
    e_fault connectionFault() const;

    const QString m_name;
    int m_fd = -1;
    int m_wakeFd = -1;

private:
    std::atomic<bool> m_stopped{false};
};
