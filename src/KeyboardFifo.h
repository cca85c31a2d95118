// The simulated external keyboard: typing read from a FIFO and delivered as key events.
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class QSocketNotifier;
class QWidget;

// Reads lines from a FIFO on the main thread's event loop and sends each as key presses and
// releases to a widget, as a keyboard would. A line is "text TEXT" (each printable character of
// the UTF-8 TEXT typed in turn) or "key NAME" with NAME one of esc, enter, home, end, up, down,
// pgup, pgdn. Other lines, control characters and lines longer than MAX_LINE bytes are dropped.
// The FIFO is made when missing and held open for reading and writing, so it never reports an
// end when a writer closes it. A path that is no FIFO, or a FIFO owned by another user or
// writable by others, is refused with a log line: then nothing is read. Each wake-up reads at
// most READ_PER_WAKE bytes, so a flood of typing never holds up the event loop.
class KeyboardFifo {
public:
    static constexpr int MAX_LINE = 256;
    static constexpr int READ_PER_WAKE = 1024;

    KeyboardFifo(const QString& path, QWidget* target);
    ~KeyboardFifo();
    KeyboardFifo(const KeyboardFifo&) = delete;
    KeyboardFifo& operator=(const KeyboardFifo&) = delete;

    // The Qt key code of a key name of the "key" line; 0 for an unknown name.
    static int keyForName(const QByteArray& name);
    // Sends the key presses of one line to the target.
    void handleLine(const QByteArray& line);

private:
    // Why the open file may not be read as the keyboard FIFO; empty when it may.
    static QString refusalOf(int fd);
    void readAvailable();
    void typeKey(int key, const QString& text);

    QWidget* target;
    int fd = -1;
    std::unique_ptr<QSocketNotifier> notifier;
    QByteArray pending;
    // Set while the current line has grown past MAX_LINE: its rest is skipped up to the newline.
    bool skipping = false;
};
