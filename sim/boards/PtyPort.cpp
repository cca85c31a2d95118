// A pseudo-terminal standing in for a board's USB serial node.
#include "boards/PtyPort.h"

#include "platform/PathRoot.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

PtyPort::PtyPort(const QString& devicePath) : m_linkPath(PathRoot::map(devicePath))
{
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0) {
        perror("posix_openpt");
        return;
    }
    char name[128];
    if (grantpt(m_master) != 0 || unlockpt(m_master) != 0 || ptsname_r(m_master, name, sizeof name) != 0) {
        perror("PtyPort");
        closeMaster();
        return;
    }
    m_slaveName = QString::fromLocal8Bit(name);
    m_slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_slave < 0) {
        perror(name);
        closeMaster();
        return;
    }
    // Raw before anyone can open the link: no echo, no line editing, no CR/LF translation.
    termios settings;
    tcgetattr(m_slave, &settings);
    cfmakeraw(&settings);
    tcsetattr(m_slave, TCSANOW, &settings);
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);

    QDir().mkpath(QFileInfo(m_linkPath).absolutePath());
    const QByteArray link = QFile::encodeName(m_linkPath);
    ::unlink(link.constData());
    if (::symlink(name, link.constData()) != 0) {
        perror(link.constData());
        return;
    }
    m_linked = true;
}

PtyPort::~PtyPort()
{
    // Remove the link only while it still names this pty; another run may have replaced it.
    if (m_linked) {
        const QByteArray link = QFile::encodeName(m_linkPath);
        char target[128];
        const ssize_t size = ::readlink(link.constData(), target, sizeof target - 1);
        if (size > 0 && QString::fromLocal8Bit(target, int(size)) == m_slaveName)
            ::unlink(link.constData());
    }
    closeMaster();
    if (m_slave >= 0)
        ::close(m_slave);
}

void PtyPort::closeMaster()
{
    if (m_master >= 0)
        ::close(m_master);
    m_master = -1;
}
