// A printer that has stopped taking bytes: a FIFO at the device node, full, whose reader never
// reads until the test lets it.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class StalledFifo {
public:
    // Makes the FIFO at `path`, opens its reader and fills it; ok() tells whether all of it worked.
    explicit StalledFifo(const QString& path)
    {
        QDir().mkpath(QFileInfo(path).path());
        const QByteArray name = QFile::encodeName(path);
        if (::mkfifo(name.constData(), 0600) != 0)
            return;
        m_reader = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        const int writer = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (m_reader < 0 || writer < 0)
            return;
        const QByteArray block(4096, 'f');
        while (::write(writer, block.constData(), size_t(block.size())) > 0) {
        }
        // A FIFO takes a small write whole or not at all: fill the last gap byte by byte.
        while (::write(writer, "f", 1) == 1) {
        }
        m_full = errno == EAGAIN;
        ::close(writer);
    }
    ~StalledFifo()
    {
        if (m_reader >= 0)
            ::close(m_reader);
    }
    StalledFifo(const StalledFifo&) = delete;
    StalledFifo& operator=(const StalledFifo&) = delete;

    bool ok() const { return m_reader >= 0 && m_full; }
    // Everything in the FIFO now, which makes room for as many bytes again.
    QByteArray readAll()
    {
        QByteArray all;
        char buffer[4096];
        ssize_t got = 0;
        while ((got = ::read(m_reader, buffer, sizeof buffer)) > 0)
            all.append(buffer, got);
        return all;
    }

private:
    int m_reader = -1;
    bool m_full = false;
};
