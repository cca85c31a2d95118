// The reader thread of a serial port and its receive ring.
#include "machine/link/PortReader.h"

#include "Log.h"
#include "machine/FaultHandler.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <sys/select.h>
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
    for (;;) {
        fd_set readSet;
        FD_ZERO(&readSet);
        FD_SET(m_fd, &readSet);
        FD_SET(m_wakeFd, &readSet);
        timespec timeout = {SELECT_TIMEOUT_S, 0};
        const int ready = pselect(std::max(m_fd, m_wakeFd) + 1, &readSet, nullptr, nullptr, &timeout, nullptr);
        if (isStopped())
            break;
        if (ready < 0) {
            if (errno != EINTR) {
                perror("PortReader::run");
                waitForStop(BACK_OFF_MS);
            }
            continue;
        }
        if (ready == 0 || !FD_ISSET(m_fd, &readSet))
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
                    QStringLiteral(": %1: ERROR: read/actual = %2/%3: ").arg(m_name).arg(1).arg(got) + LOC_FULL);
        if (got < 0) {
            errno = error;
            perror("PortReader::run");
        }
        waitForStop(-1);
    }
    DPRINTF(LogLevel::TRACE, ": %s: shutting down\n", CSTR(m_name));
    DPRINTF(LogLevel::ALL, ": %s: END\n", CSTR(m_name));
}
