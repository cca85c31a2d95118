// The external printer of a simulated run: a FIFO at the printer's device node, drained here.
#include "printers/SimExternalPrinter.h"

#include "platform/PathRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

const QString SimExternalPrinter::DEVICE_PATH = QStringLiteral("/dev/lp0");

namespace {

// Turns an errno value into the C library's message text.
QString reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// lstat does not follow links, so a symbolic link that points at a FIFO does not count as one.
bool isFifo(const QByteArray& path)
{
    struct stat status;
    return ::lstat(path.constData(), &status) == 0 && S_ISFIFO(status.st_mode);
}

}  // namespace

SimExternalPrinter::~SimExternalPrinter()
{
    disconnect();
}

bool SimExternalPrinter::connect(QString* error)
{
    // Calling it again while the printer is present does nothing and succeeds.
    if (isPresent())
        return true;
    const QString path = PathRoot::map(DEVICE_PATH);
    // Makes the node's parent folders under the path root first, so that mkfifo has somewhere to
    // create the FIFO.
    QDir().mkpath(QFileInfo(path).path());
    const QByteArray name = QFile::encodeName(path);
    // EEXIST is accepted so that a FIFO left by an earlier run can be reused; the isFifo check
    // below then rejects any other kind of file at the path.
    if (::mkfifo(name.constData(), 0600) < 0 && errno != EEXIST) {
        *error = QStringLiteral("%1: %2").arg(path, reason(errno));
        return false;
    }
    if (!isFifo(name)) {
        *error = QStringLiteral("%1: not a FIFO").arg(path);
        return false;
    }
    // Open for reading and writing: the open does not wait for a writer, and the reader never sees
    // an end of file when the program closes its side between printouts.
    const int fd = ::open(name.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    // The eventfd is only there to wake the draining thread out of poll when disconnect() is
    // called.
    const int wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (fd < 0 || wakeFd < 0) {
        *error = QStringLiteral("%1: %2").arg(path, reason(errno));
        if (fd >= 0)
            ::close(fd);
        if (wakeFd >= 0)
            ::close(wakeFd);
        return false;
    }
    // The descriptors are stored before the thread starts, so drain() sees them when it reads m_fd
    // and m_wakeFd without the lock.
    std::lock_guard locker(m_lock);
    m_path = path;
    m_fd = fd;
    m_wakeFd = wakeFd;
    m_drainer = std::thread([this] { drain(); });
    return true;
}

void SimExternalPrinter::disconnect()
{
    // Without a running thread there is nothing to stop, so a second call, and the destructor
    // after one, does nothing.
    if (!m_drainer.joinable())
        return;
    // Adding 1 to the eventfd counter makes it readable, which is what drain() waits for in order
    // to return.
    const uint64_t one = 1;
    if (::write(m_wakeFd, &one, sizeof one) < 0)
        perror("SimExternalPrinter::disconnect");
    // The thread is joined before the descriptors are closed, so it never polls or reads a closed
    // descriptor.
    m_drainer.join();
    std::lock_guard locker(m_lock);
    const QByteArray name = QFile::encodeName(m_path);
    // The node is removed only while it is still a FIFO; any other file found there is left alone.
    if (isFifo(name))
        ::unlink(name.constData());
    ::close(m_fd);
    ::close(m_wakeFd);
    // Setting the descriptors to -1 makes isPresent() false again, which lets connect() start
    // over.
    m_fd = -1;
    m_wakeFd = -1;
}

bool SimExternalPrinter::isPresent() const
{
    std::lock_guard locker(m_lock);
    return m_fd >= 0;
}

void SimExternalPrinter::setJobHandler(JobHandler handler)
{
    std::lock_guard locker(m_lock);
    m_jobHandler = std::move(handler);
}

QByteArray SimExternalPrinter::pendingJob() const
{
    std::lock_guard locker(m_lock);
    return m_job;
}

void SimExternalPrinter::drain()
{
    pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
    for (;;) {
        // A timeout of -1 waits with no limit. A signal interruption (EINTR) only restarts the
        // wait.
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            perror("SimExternalPrinter");
            return;
        }
        // The wake is checked before the pipe is read, so bytes still in the pipe at disconnect
        // are not handed on.
        if (fds[1].revents & POLLIN)
            return;
        char buffer[4096];
        ssize_t got;
        // The FIFO is non-blocking, so this loop empties whatever is buffered and stops when read
        // returns -1 (nothing left) or 0.
        while ((got = ::read(m_fd, buffer, sizeof buffer)) > 0)
            take(buffer, got);
    }
}

// Splits bytes into jobs one at a time, keeping each form feed as the job's last byte. For
// example, "AB\fC" gives the handler "AB\f" and leaves "C" pending. The handler is copied and the
// lock released while it runs, so the handler may call pendingJob() or setJobHandler() without
// deadlocking.
void SimExternalPrinter::take(const char* bytes, qsizetype count)
{
    std::unique_lock locker(m_lock);
    for (qsizetype i = 0; i < count; ++i) {
        m_job.append(bytes[i]);
        if (bytes[i] != FORM_FEED)
            continue;
        const QByteArray job = std::exchange(m_job, QByteArray());
        const JobHandler handler = m_jobHandler;
        locker.unlock();
        if (handler)
            handler(job);
        locker.lock();
    }
}
