// The simulated external keyboard: typing read from a FIFO and delivered as key events.
#include "KeyboardFifo.h"

#include "Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QSocketNotifier>
#include <QWidget>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Looked up by exact, case-sensitive name.
struct KeyName {
    const char* name;
    int key;
};
constexpr KeyName KEY_NAMES[] = {
    {"esc", Qt::Key_Escape}, {"enter", Qt::Key_Return}, {"home", Qt::Key_Home}, {"end", Qt::Key_End},
    {"up", Qt::Key_Up},      {"down", Qt::Key_Down},    {"pgup", Qt::Key_PageUp}, {"pgdn", Qt::Key_PageDown},
};
}  // namespace

KeyboardFifo::KeyboardFifo(const QString& path, QWidget* target) : target(target)
{
    QDir().mkpath(QFileInfo(path).path());
    const QByteArray file = path.toLocal8Bit();
    // An existing path is accepted here; refusalOf then checks what was actually opened.
    if (::mkfifo(file.constData(), 0600) != 0 && errno != EEXIST) {
        LOG_CON_FILE(LogLevel::WARN, QStringLiteral("keyboard FIFO %1 not made: %2").arg(path, strerror(errno)));
        return;
    }
    // Opening for writing too keeps a writer present, so read never sees an end of file;
    // non-blocking keeps an empty read from stalling the event loop.
    fd = ::open(file.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        LOG_CON_FILE(LogLevel::WARN, QStringLiteral("keyboard FIFO %1 not opened: %2").arg(path, strerror(errno)));
        return;
    }
    // The checks run on the open descriptor, so the file judged is the file read. On any refusal
    // fd stays -1 and no notifier is made, so nothing is ever read.
    const QString refusal = refusalOf(fd);
    if (!refusal.isEmpty()) {
        LOG_CON_FILE(LogLevel::WARN, QStringLiteral("keyboard FIFO %1 refused: %2").arg(path, refusal));
        ::close(fd);
        fd = -1;
        return;
    }
    notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    // With `target` as context the slot runs on the target's thread and is disconnected if the
    // target is destroyed.
    QObject::connect(notifier.get(), &QSocketNotifier::activated, target, [this] { readAvailable(); });
}

KeyboardFifo::~KeyboardFifo()
{
    // The notifier goes before the descriptor closes, so it never watches a closed number.
    notifier.reset();
    if (fd >= 0)
        ::close(fd);
}

int KeyboardFifo::keyForName(const QByteArray& name)
{
    for (const KeyName& k : KEY_NAMES)
        if (name == k.name)
            return k.key;
    // 0 is the "unknown" answer that handleLine tests for.
    return 0;
}

QString KeyboardFifo::refusalOf(int fd)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return QString::fromLocal8Bit(strerror(errno));
    if (!S_ISFIFO(info.st_mode))
        return QStringLiteral("not a FIFO");
    if (info.st_uid != ::geteuid())
        return QStringLiteral("owned by user %1, not by %2").arg(info.st_uid).arg(::geteuid());
    if (info.st_mode & S_IWOTH)
        return QStringLiteral("writable by others (mode %1)").arg(info.st_mode & 07777, 4, 8, QLatin1Char('0'));
    return QString();
}

void KeyboardFifo::readAvailable()
{
    // One bounded read per wake-up: what is left wakes the notifier again on the next pass of the
    // event loop, after the timers and events that are due.
    char buffer[READ_PER_WAKE];
    // When nothing is waiting, read returns -1 and the loop does not run. A line split across two
    // reads carries over in `pending`.
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    for (ssize_t i = 0; i < n; ++i) {
        const char c = buffer[i];
        if (c == '\n') {
            if (!skipping)
                handleLine(pending);
            pending.clear();
            skipping = false;
        } else if (!skipping) {
            pending.append(c);
            // The line is dropped only after it grows past MAX_LINE: a 256-byte line is handled,
            // while a 257-byte one is cleared and the rest of it is skipped up to its newline.
            if (pending.size() > MAX_LINE) {
                pending.clear();
                skipping = true;
            }
        }
    }
}

void KeyboardFifo::handleLine(const QByteArray& line)
{
    if (line.startsWith("text ")) {
        // Byte 5 is the first one after "text ".
        const QString text = QString::fromUtf8(line.mid(5));
        for (const QChar c : text) {
            // Control characters are dropped. Letters use the upper-case code Qt gives letter
            // keys, while the event text keeps the typed case.
            if (c.isPrint())
                typeKey(c.isLetter() ? int(c.toUpper().unicode()) : int(c.unicode()), QString(c));
        }
    } else if (line.startsWith("key ")) {
        // Trimming lets a trailing space or carriage return still match a name; lines with neither
        // prefix are ignored.
        const int key = keyForName(line.mid(4).trimmed());
        if (key)
            typeKey(key, QString());
        else
            DPRINTF(LogLevel::DEBUG, ": unknown key line %s\n", line.constData());
    }
}

void KeyboardFifo::typeKey(int key, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    // sendEvent delivers at once, so events on the stack are enough; a press is followed by its
    // release, as a keyboard sends them.
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &release);
}
