// Writing a file at a path a person named: a tool's output option, a simulator command.
#include "OutputFile.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QSaveFile>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace OutputFile {

namespace {

// Writes through a temporary file beside the target that replaces it at the end; a short count,
// a full disk or a flush error drops the temporary and leaves the target as it was.
bool replace(const QString& path, QByteArrayView bytes, QString& why)
{
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes.data(), bytes.size()) == bytes.size() && file.flush()
        && file.error() == QFileDevice::NoError && file.commit())
        return true;
    why = file.errorString();
    return false;
}

// Writes every byte to the open descriptor. SIGPIPE is held back on this thread meanwhile: a pipe
// whose reader has gone then fails the write with EPIPE, and the signal the write raised is taken
// off the thread before it could end the program. False with errno set on a failure.
bool writeAll(int descriptor, QByteArrayView bytes)
{
    sigset_t pipeSignal;
    sigset_t previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    int failure = 0;
    for (qsizetype done = 0; done < bytes.size() && failure == 0;) {
        const ssize_t count = ::write(descriptor, bytes.data() + done, size_t(bytes.size() - done));
        if (count > 0)
            done += count;
        else if (count == 0)
            failure = EIO;
        else if (errno != EINTR)
            failure = errno;
    }
    if (failure == EPIPE) {
        const timespec noWait{};
        sigtimedwait(&pipeSignal, nullptr, &noWait);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = failure;
    return failure == 0;
}

// Writes into the existing file that is not a regular one. It is opened without waiting, so a
// named pipe that no process reads fails at once rather than holding the program; the writes
// then wait for a slow reader as usual.
bool writeInPlace(const QByteArray& name, bool pipe, QByteArrayView bytes, QString& why)
{
    const int descriptor = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        why = pipe && errno == ENXIO ? QStringLiteral("no process reads the named pipe") : qt_error_string(errno);
        return false;
    }
    bool written = ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) == 0
                   && writeAll(descriptor, bytes);
    int failure = errno;
    if (::close(descriptor) != 0 && written) {
        written = false;
        failure = errno;
    }
    if (!written)
        why = qt_error_string(failure);
    return written;
}

}  // namespace

bool write(const QString& path, QByteArrayView bytes, QString* error)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat status {};
    QString why;
    bool written = false;
    if (::stat(name.constData(), &status) != 0 || S_ISREG(status.st_mode))
        written = replace(path, bytes, why);
    else if (S_ISDIR(status.st_mode))
        why = qt_error_string(EISDIR);
    else
        written = writeInPlace(name, S_ISFIFO(status.st_mode), bytes, why);
    if (!written && error)
        *error = why;
    return written;
}

bool writePng(const QString& path, const QImage& image, QString* error)
{
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) {
        if (error)
            *error = QStringLiteral("the picture cannot be made into a PNG");
        return false;
    }
    return write(path, png, error);
}

}  // namespace OutputFile
