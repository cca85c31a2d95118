// Writing a file at a path a person named: a tool's output option, a simulator command.
#include "OutputFile.h"

#include "StartingOutputs.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace OutputFile {

namespace {

// Links followed at most on the way to a descriptor's name, as many as the system follows.
constexpr int MAX_LINKS = 40;

// A descriptor that a name gives in a process's descriptor folder, and whether that process is
// this one.
struct DescriptorName {
    int descriptor = -1;
    bool own = false;
};

// Whether the process or task `id` of a /proc path ("self", "thread-self" or a number) is this
// process or one of its threads.
bool ours(const QString& id)
{
    return id == QLatin1String("self") || id == QLatin1String("thread-self")
           || ::access(QByteArray("/proc/self/task/" + id.toLatin1()).constData(), F_OK) == 0;
}

// The descriptor that `name` names by its text alone: /dev/stdin, /dev/stdout, /dev/stderr, or a
// number in /dev/fd, or in the fd folder of /proc/self, /proc/thread-self, /proc/PID or
// /proc/PID/task/TID (the real path of the other folders). A number past any descriptor gives
// INT_MAX, which no open descriptor has.
DescriptorName descriptorByText(QByteArrayView name)
{
    static constexpr std::pair<const char*, int> streams[] = {
        {"/dev/stdin", STDIN_FILENO}, {"/dev/stdout", STDOUT_FILENO}, {"/dev/stderr", STDERR_FILENO}};
    for (const auto& [stream, descriptor] : streams)
        if (name == stream)
            return {descriptor, true};
    static const QRegularExpression folder(
        QStringLiteral("^(?:/dev/fd|/proc/(self|thread-self|[0-9]+)(?:/task/([0-9]+))?/fd)/([0-9]+)$"));
    const QRegularExpressionMatch match = folder.match(QString::fromLatin1(name));
    if (!match.hasMatch())
        return {};
    bool fits = false;
    const int descriptor = match.captured(3).toInt(&fits);
    const QString process = match.captured(1);
    const QString task = match.captured(2);
    return {fits ? descriptor : INT_MAX, process.isEmpty() || (ours(process) && (task.isEmpty() || ours(task)))};
}

// `name` with its folder replaced by the folder's real path, or empty when the folder has none.
QByteArray inRealFolder(const QByteArray& name)
{
    const qsizetype slash = name.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : name.left(slash);
    char* real = ::realpath(folder.constData(), nullptr);
    if (!real)
        return QByteArray();
    QByteArray result = QByteArray(real) + '/' + name.mid(slash + 1);
    std::free(real);
    return result;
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

// Writes at the descriptor's own offset, without reopening it: a file the shell opened for the
// program's output keeps what it held and what the program printed there. What the program's own
// stream of that descriptor still buffers goes first, so the bytes follow it.
bool writeToDescriptor(int descriptor, QByteArrayView bytes, QString& why)
{
    if (descriptor == STDOUT_FILENO)
        std::fflush(stdout);
    else if (descriptor == STDERR_FILENO)
        std::fflush(stderr);
    if (writeAll(descriptor, bytes))
        return true;
    why = qt_error_string(errno);
    return false;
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

// The descriptor that `path` names, following the links on the way to it.
DescriptorName descriptorNamed(const QString& path)
{
    QByteArray hop = QFile::encodeName(path);
    for (int links = 0; links <= MAX_LINKS; ++links) {
        DescriptorName named = descriptorByText(QFile::encodeName(QDir::cleanPath(QFile::decodeName(hop))));
        if (named.descriptor < 0)
            named = descriptorByText(inRealFolder(hop));
        if (named.descriptor >= 0)
            return named;
        char target[PATH_MAX];
        const ssize_t length = ::readlink(hop.constData(), target, sizeof target);
        if (length <= 0 || size_t(length) == sizeof target)
            return {};
        const QByteArray next(target, length);
        const qsizetype slash = hop.lastIndexOf('/');
        hop = next.startsWith('/') || slash < 0 ? next : hop.left(slash + 1) + next;
    }
    return {};
}

// Why this process's `descriptor`, not one it was started with for writing, is not written.
QString refusal(int descriptor)
{
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags < 0)
        return QStringLiteral("names a descriptor that is not open");
    if ((flags & O_ACCMODE) == O_RDONLY)
        return QStringLiteral("names a descriptor that is not open for writing");
    return QStringLiteral("names a descriptor this program opened itself");
}

}  // namespace

bool replace(const QString& path, QByteArrayView bytes, QString* error)
{
    // The bytes go to the temporary file's descriptor straight: Qt's buffered write loses the
    // system's reason to "Unknown error" when a write stops part-way, and its commit can keep
    // such a file.
    QSaveFile file(path);
    QString why;
    if (!file.open(QIODevice::WriteOnly)) {
        why = file.errorString();
    } else if (!writeAll(file.handle(), bytes)) {
        why = qt_error_string(errno);
        file.cancelWriting();
    } else if (file.commit()) {
        return true;
    } else {
        why = file.errorString();
    }
    if (error)
        *error = why;
    return false;
}

int namedDescriptor(const QString& path)
{
    return descriptorNamed(path).descriptor;
}

bool write(const QString& path, QByteArrayView bytes, QString* error)
{
    const QByteArray name = QFile::encodeName(path);
    const DescriptorName named = descriptorNamed(path);
    struct stat status {};
    const bool exists = ::stat(name.constData(), &status) == 0;
    const int missing = errno;
    // This process's descriptor is taken by its number: a program may put another file at a
    // number it was started with for a while, and a copy it made of one is its own.
    const int through = named.own ? StartingOutputs::reach(named.descriptor)
                        : exists  ? StartingOutputs::reachSameFile(status, named.descriptor)
                                  : -1;
    QString why;
    bool written = false;
    if (through >= 0)
        written = writeToDescriptor(through, bytes, why);
    else if (named.own)
        why = refusal(named.descriptor);
    else if (named.descriptor >= 0)
        why = exists ? QStringLiteral("names another process's descriptor, open on a file this program was not given for writing")
                     : qt_error_string(missing);
    else if (!exists || S_ISREG(status.st_mode))
        written = replace(path, bytes, &why);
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
