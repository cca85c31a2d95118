// The external printer's device node, opened and written without hanging or dying on a FIFO.
#include "printer/PrinterDevice.h"

#include "fsm/MachineClock.h"

#include <QFile>

#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace {

QString reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Keeps SIGPIPE blocked on the calling thread while it lives and takes back a SIGPIPE that a
// write raised, so a reader going away shows as EPIPE and never ends the program.
class SigpipeGuard {
public:
    SigpipeGuard()
    {
        sigemptyset(&m_pipe);
        sigaddset(&m_pipe, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        m_wasPending = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &m_pipe, &m_previous);
    }
    ~SigpipeGuard() { pthread_sigmask(SIG_SETMASK, &m_previous, nullptr); }
    SigpipeGuard(const SigpipeGuard&) = delete;
    SigpipeGuard& operator=(const SigpipeGuard&) = delete;

    // Takes the SIGPIPE the failed write raised, unless one was already pending before.
    void consume()
    {
        if (m_wasPending)
            return;
        const timespec noWait = {0, 0};
        while (sigtimedwait(&m_pipe, nullptr, &noWait) < 0 && errno == EINTR) {
        }
    }

private:
    sigset_t m_pipe;
    sigset_t m_previous;
    bool m_wasPending = false;
};

}  // namespace

PrinterDevice::~PrinterDevice()
{
    close();
}

bool PrinterDevice::open(const QString& path, QString* error)
{
    close();
    const QByteArray name = QFile::encodeName(path);
    int fd;
    do
        fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        *error = reason(errno);
        return false;
    }
    // Left non-blocking: a device that takes nothing shows as EAGAIN, and write() bounds the wait.
    m_fd = fd;
    return true;
}

bool PrinterDevice::write(const char* data, qsizetype count, QString* error)
{
    SigpipeGuard guard;
    MachineClock& clock = MachineClock::instance();
    auto lastTaken = clock.elapsed();
    for (qsizetype done = 0; done < count;) {
        const ssize_t written = ::write(m_fd, data + done, size_t(count - done));
        if (written > 0) {
            done += written;
            lastTaken = clock.elapsed();
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        // Full: a parallel port's printer that is busy, off or out of paper, or a FIFO not read.
        if (written == 0 || errno == EAGAIN) {
            if (clock.elapsed() - lastTaken >= std::chrono::milliseconds(STALL_LIMIT_MS)) {
                *error = QStringLiteral("the printer took no byte for %1 ms").arg(STALL_LIMIT_MS);
                return false;
            }
            clock.sleep(std::chrono::milliseconds(RETRY_MS));
            continue;
        }
        const int failure = errno;
        if (failure == EPIPE)
            guard.consume();
        *error = reason(failure);
        return false;
    }
    return true;
}

void PrinterDevice::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}
