// The reader thread of a serial port and its receive ring.
#include "machine/link/PortReader.h"

#include "Log.h"
#include "machine/FaultHandler.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <poll.h>
#include <unistd.h>

PortReader::PortReader(const QString& name) : PortThread(name) {}

PortReader::~PortReader()
{
    stop();
    wait();
}

void PortReader::enqueInput(unsigned char byte)
{
    if (isStopped())
        return;
    {
        std::unique_lock locker(m_lock);
        m_notFull.wait(locker, [this] { return m_count < RING_SIZE || isStopped(); });
    }
    if (isStopped())
        return;
    m_ring[m_writePosition] = byte;
    m_writePosition = (m_writePosition + 1) % RING_SIZE;
    std::lock_guard locker(m_lock);
    ++m_count;
    m_notEmpty.notify_all();
}

int PortReader::dequeInput()
{
    if (isStopped())
        return -1;
    {
        std::unique_lock locker(m_lock);
        m_notEmpty.wait(locker, [this] { return m_count > 0 || isStopped(); });
    }
    if (isStopped())
        return -1;
    const unsigned char byte = m_ring[m_readPosition];
    m_readPosition = (m_readPosition + 1) % RING_SIZE;
    std::lock_guard locker(m_lock);
    --m_count;
    m_notFull.notify_all();
    return byte;
}

void PortReader::stop()
{
    signalStop();
    std::lock_guard locker(m_lock);
    m_notEmpty.notify_all();
    m_notFull.notify_all();
}

void PortReader::run()
{
    // poll, unlike select, takes descriptors of any number; a hang-up or a device error also
    // wakes it, and the read below then reports the board as gone.
    pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
    for (;;) {
        const int ready = ::poll(fds, 2, POLL_TIMEOUT_MS);
        if (isStopped())
            break;
        if (ready < 0) {
            if (errno != EINTR) {
                perror("PortReader::run");
                waitForStop(BACK_OFF_MS);
            }
            continue;
        }
        if (ready == 0 || fds[0].revents == 0)
            continue;
        unsigned char byte;
        const ssize_t got = ::read(m_fd, &byte, 1);
        if (got == 1) {
            enqueInput(byte);
            continue;
        }
        if (got < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        // End of file or a device error: the board has gone. Raise the fault once and stay quiet
        // until the port is stopped, rather than waking on the dead descriptor for ever.
        const int error = errno;
        reportFault(connectionFault(),
                    QStringLiteral(": %1: ERROR: read/actual = %2/%3").arg(m_name).arg(1).arg(got) + LOC_FULL);
        if (got < 0) {
            errno = error;
            perror("PortReader::run");
        }
        waitForStop(-1);
    }
    DPRINTF(LogLevel::TRACE, ": %s: shutting down\n", CSTR(m_name));
    DPRINTF(LogLevel::ALL, ": %s: END\n", CSTR(m_name));
}
