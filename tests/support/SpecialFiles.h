// Files that are no regular files, made in a test's own folder: a named pipe with a reader, and a
// device node that works as /dev/null.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

// A named pipe at `path` whose reader is open from the start, so a writer's open does not wait,
// and reads on a thread of its own, so a writer never waits for room either. The pipe also holds
// a writer of its own, so the reader sees the end only when finish() lets go of it.
class ReadFifo {
public:
    explicit ReadFifo(const QString& path)
    {
        const QByteArray name = QFile::encodeName(path);
        if (::mkfifo(name.constData(), 0600) != 0)
            return;
        m_reader = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        m_writer = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (m_reader < 0 || m_writer < 0)
            return;
        ::fcntl(m_reader, F_SETFL, ::fcntl(m_reader, F_GETFL) & ~O_NONBLOCK);
        m_thread = std::thread([this] {
            char buffer[4096];
            ssize_t got = 0;
            while ((got = ::read(m_reader, buffer, sizeof buffer)) > 0)
                m_read.append(buffer, got);
        });
    }
    ~ReadFifo()
    {
        finish();
        if (m_reader >= 0)
            ::close(m_reader);
    }
    ReadFifo(const ReadFifo&) = delete;
    ReadFifo& operator=(const ReadFifo&) = delete;

    bool ok() const { return m_thread.joinable(); }
    // Everything written to the pipe, once every other writer has closed it.
    QByteArray finish()
    {
        if (m_writer >= 0)
            ::close(m_writer);
        m_writer = -1;
        if (m_thread.joinable())
            m_thread.join();
        return m_read;
    }

private:
    int m_reader = -1;
    int m_writer = -1;
    QByteArray m_read;
    std::thread m_thread;
};

// A character device at `path` that works as /dev/null: what is written to it is dropped. Where
// the process may make device nodes (root) it is a node of its own with /dev/null's numbers;
// elsewhere it is a link to /dev/null, which a user without that right can neither remove nor
// replace, so code that wrongly replaced the device instead of writing into it fails harmlessly.
inline bool makeNullDevice(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    if (::mknod(name.constData(), S_IFCHR | 0600, makedev(1, 3)) == 0)
        return true;
    return errno == EPERM && ::symlink("/dev/null", name.constData()) == 0;
}

// Whether `path` itself (a link followed) is a character device or a named pipe.
inline bool isCharDevice(const QString& path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 && S_ISCHR(status.st_mode);
}
inline bool isFifo(const QString& path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 && S_ISFIFO(status.st_mode);
}
