// What the two threads of a serial port share: name, descriptor, thread, stop flag and wake-up.
#include "machine/link/PortThread.h"

#include <cerrno>
#include <cstdio>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

PortThread::PortThread(const QString& name) : m_name(name)
{
    m_wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

PortThread::~PortThread()
{
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

void PortThread::start()
{
    if (!m_thread.joinable())
        m_thread = std::thread([this] { run(); });
}

void PortThread::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

void PortThread::signalStop()
{
    m_stopped.store(true, std::memory_order_release);
    // The counter is never read back: once stopped, the descriptor stays readable for good.
    const uint64_t one = 1;
    if (m_wakeFd >= 0 && ::write(m_wakeFd, &one, sizeof one) < 0 && errno != EAGAIN)
        perror("PortThread::signalStop");
}

bool PortThread::waitForDevice(short events, int timeoutMs)
{
    pollfd fds[2] = {{m_fd, events, 0}, {m_wakeFd, POLLIN, 0}};
    for (;;) {
        if (isStopped())
            return false;
        const int ready = ::poll(fds, 2, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        return ready > 0 && fds[0].revents != 0 && !isStopped();
    }
}

void PortThread::waitForStop(int timeoutMs)
{
    pollfd fd = {m_wakeFd, POLLIN, 0};
    while (!isStopped() && ::poll(&fd, 1, timeoutMs) < 0 && errno == EINTR) {
    }
}

e_fault PortThread::connectionFault() const
{
    return m_name == QLatin1String("sio") ? e_fault(409) : e_fault(282);
}
