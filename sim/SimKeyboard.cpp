// The simulated external USB keyboard: the simulator's typing, written to the program's FIFO.
#include "SimKeyboard.h"

#include "KeyboardFifo.h"
#include "platform/Platform.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

SimKeyboard::SimKeyboard() = default;

SimKeyboard::~SimKeyboard()
{
    if (fd >= 0)
        ::close(fd);
}

bool SimKeyboard::type(const QByteArray& text, QString* error)
{
    for (const char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            *error = QStringLiteral("type: control characters cannot be typed");
            return false;
        }
    }
    if (text.size() > KeyboardFifo::MAX_LINE - 5) {
        *error = QStringLiteral("type: at most %1 bytes at once").arg(KeyboardFifo::MAX_LINE - 5);
        return false;
    }
    return send("text " + text + "\n", error);
}

bool SimKeyboard::key(const QByteArray& name, QString* error)
{
    if (!KeyboardFifo::keyForName(name)) {
        *error = QStringLiteral("kbd: esc, enter, home, end, up, down, pgup or pgdn");
        return false;
    }
    return send("key " + name + "\n", error);
}

bool SimKeyboard::send(const QByteArray& line, QString* error)
{
    if (fd < 0) {
        const QString path = Platform::keyboardFifo();
        if (path.isEmpty()) {
            *error = QStringLiteral("no keyboard FIFO without a path root");
            return false;
        }
        QDir().mkpath(QFileInfo(path).path());
        const QByteArray file = path.toLocal8Bit();
        if (::mkfifo(file.constData(), 0600) != 0 && errno != EEXIST) {
            *error = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        fd = ::open(file.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            *error = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        // Opening does not change a file; writing would, so anything but a FIFO is left alone.
        struct stat info {};
        if (::fstat(fd, &info) != 0 || !S_ISFIFO(info.st_mode)) {
            ::close(fd);
            fd = -1;
            *error = QStringLiteral("%1: not a FIFO, left as it is").arg(path);
            return false;
        }
    }
    // Lines are far shorter than a pipe's atomic write size, so each goes whole or not at all.
    if (::write(fd, line.constData(), size_t(line.size())) != line.size()) {
        *error = QStringLiteral("the keyboard FIFO is full");
        return false;
    }
    return true;
}

bool runKeyboardCommand(SimKeyboard& keyboard, const QByteArray& command, FILE* err)
{
    QString error;
    bool done;
    if (command.startsWith("type "))
        done = keyboard.type(command.mid(5), &error);
    else if (command.startsWith("kbd "))
        done = keyboard.key(command.mid(4).trimmed(), &error);
    else
        return false;
    if (!done)
        std::fprintf(err, "%s\n", qPrintable(error));
    return true;
}
