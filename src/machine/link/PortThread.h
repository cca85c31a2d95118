// What the two threads of a serial port share: name, descriptor, thread, stop flag and wake-up.
#pragma once

#include "machine/Fault.h"

#include <QString>

#include <atomic>
#include <thread>

// Base of a serial port's writer and reader threads. Besides the stop flag, stop() makes an
// event descriptor readable, so a thread waiting on the device or backing off returns at once.
// The thread is a std::thread so that thread checkers see its start, its locks and its join.
class PortThread {
public:
    explicit PortThread(const QString& name);
    // Each subclass stops and joins the thread in its own destructor, while its run() can still
    // end normally.
    virtual ~PortThread();
    PortThread(const PortThread&) = delete;
    PortThread& operator=(const PortThread&) = delete;

    // Sets the descriptor of the open device; called before the thread is started.
    void setDescriptor(int fd) { m_fd = fd; }
    // Runs run() on a new thread, once: later calls do nothing. On Linux a new thread
    // inherits the scheduling policy and priority of the thread that creates it, so the port's
    // threads run at the priority of the caller.
    void start();
    // Waits for the thread to end; returns at once when none was started or it was joined
    // already. Called by the port's owner.
    void wait();
    bool isStopped() const { return m_stopped.load(std::memory_order_acquire); }

protected:
    // The thread's body; returns once the thread is stopped.
    virtual void run() = 0;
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
    std::thread m_thread;
};
