// The external printer's device node, opened and written without hanging or dying on a FIFO.
#include "printer/PrinterDevice.h"

#include <QFile>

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
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
        *error = reason(errno);
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

bool PrinterDevice::write(const char* data, qsizetype count, QString* error)
{
    if (m_fd < 0) {
        *error = QStringLiteral("not open");
        return false;
    }
    SigpipeGuard guard;
    for (qsizetype done = 0; done < count;) {
        const ssize_t written = ::write(m_fd, data + done, size_t(count - done));
        if (written >= 0) {
            done += written;
            continue;
        }
        if (errno == EINTR)
            continue;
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
