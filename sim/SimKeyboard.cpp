// The simulated external USB keyboard: the simulator's typing, written to the program's FIFO.
#include "SimKeyboard.h"

#include "ConsoleHelp.h"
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
        // Bytes below 0x20 and DEL are refused. Bytes from 0x80 up pass, so UTF-8 text can be
        // typed.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            *error = QStringLiteral("type: control characters cannot be typed");
            return false;
        }
    }
    // The limit is KeyboardFifo::MAX_LINE less 5, the length of the "text " prefix that send()
    // puts before the text.
    if (text.size() > KeyboardFifo::MAX_LINE - 5) {
        *error = QStringLiteral("type: at most %1 bytes at once").arg(KeyboardFifo::MAX_LINE - 5);
        return false;
    }
    return send("text " + text + "\n", error);
}

bool SimKeyboard::key(const QByteArray& name, QString* error)
{
    // Unknown names are refused before the FIFO is touched.
    if (!KeyboardFifo::keyForName(name)) {
        *error = QStringLiteral("kbd: esc, enter, home, end, up, down, pgup or pgdn");
        return false;
    }
    return send("key " + name + "\n", error);
}

bool SimKeyboard::send(const QByteArray& line, QString* error)
{
    // The FIFO is opened on the first line sent and stays open until the keyboard is destroyed.
    if (fd < 0) {
        const QString path = Platform::keyboardFifo();
        if (path.isEmpty()) {
            *error = QStringLiteral("no keyboard FIFO without a path root");
            return false;
        }
        // This makes any missing parent folders of the FIFO under the path root.
        QDir().mkpath(QFileInfo(path).path());
        const QByteArray file = path.toLocal8Bit();
        // EEXIST is accepted, so a FIFO left from an earlier run is reused. Anything else already
        // at the path also gives EEXIST and is caught by the fstat check below.
        if (::mkfifo(file.constData(), 0600) != 0 && errno != EEXIST) {
            *error = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        // Opening for reading as well means the open does not wait for a reader and writes still
        // succeed when none is there. O_NONBLOCK makes a full pipe fail the write instead of
        // blocking the console.
        fd = ::open(file.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            *error = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        // Opening does not change a file; writing would, so anything but a FIFO is left alone.
        struct stat info {};
        if (::fstat(fd, &info) != 0 || !S_ISFIFO(info.st_mode)) {
            ::close(fd);
            // The descriptor is reset so that the next line tries again from the start.
            fd = -1;
            *error = QStringLiteral("%1: not a FIFO, left as it is").arg(path);
            return false;
        }
    }
    // Lines are far shorter than a pipe's atomic write size, so each goes whole or not at all.
    if (::write(fd, line.constData(), size_t(line.size())) != line.size()) {
        *error = QStringLiteral("the keyboard FIFO is full");
        // A short or failed write is reported as a full FIFO. The caller may send the line again
        // later.
        return false;
    }
    return true;
}

namespace {

struct KeyboardCommand {
    const char* name;
    CommandHelp help;
    // Sends the rest of the line after the name and its blank.
    bool (*send)(SimKeyboard& keyboard, const QByteArray& rest, QString* error);
};

const KeyboardCommand COMMANDS[] = {
    {"type", {"type TEXT", "types TEXT (the rest of the line) on the USB keyboard"},
     [](SimKeyboard& keyboard, const QByteArray& rest, QString* error) { return keyboard.type(rest, error); }},
    {"kbd", {"kbd esc|enter|home|end|up|down|pgup|pgdn", "presses one key of the USB keyboard"},
     [](SimKeyboard& keyboard, const QByteArray& rest, QString* error) { return keyboard.key(rest.trimmed(), error); }},
};

}  // namespace

bool runKeyboardCommand(SimKeyboard& keyboard, const QByteArray& command, FILE* err)
{
    for (const KeyboardCommand& entry : COMMANDS) {
        // The name must be followed by a blank. "type" alone fails the size test and "typed x"
        // fails the blank test. For "kbd up", `length` is 3, `command[3]` is the blank, and the
        // rest is "up".
        const qsizetype length = qsizetype(std::strlen(entry.name));
        if (!command.startsWith(entry.name) || command.size() <= length || command[length] != ' ')
            continue;
        QString error;
        // A failure is printed on `err`, but the line still counts as a keyboard command, so true
        // is returned.
        if (!entry.send(keyboard, command.mid(length + 1), &error))
            std::fprintf(err, "%s\n", qPrintable(error));
        return true;
    }
    return false;
}

void appendKeyboardHelp(QByteArray& out)
{
    appendTableHelp(out, COMMANDS);
}
