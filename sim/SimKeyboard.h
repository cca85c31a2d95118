// The simulated external USB keyboard: the simulator's typing, written to the program's FIFO.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdio>

// Writes "text TEXT" and "key NAME" lines to the keyboard FIFO under the path root, which the
// program's keyboard capture reads in a simulated run. The FIFO is made when missing and held
// open for reading and writing, so lines typed before the program runs wait in it. Anything else
// found at its path is never written: each line is refused until a FIFO is there.
class SimKeyboard {
public:
    SimKeyboard();
    ~SimKeyboard();
    SimKeyboard(const SimKeyboard&) = delete;
    SimKeyboard& operator=(const SimKeyboard&) = delete;

    // False, with the reason in `error`, when the text holds a control character, the name is
    // not a key of the keyboard, the path holds something other than a FIFO, or the FIFO cannot
    // take the line.
    bool type(const QByteArray& text, QString* error);
    bool key(const QByteArray& name, QString* error);

private:
    bool send(const QByteArray& line, QString* error);

    int fd = -1;
};

// "type TEXT" types TEXT (the rest of the line); "kbd esc|enter|home|end|up|down|pgup|pgdn" presses
// one key. Returns false when `command` is neither; a failure is reported on `err`.
bool runKeyboardCommand(SimKeyboard& keyboard, const QByteArray& command, FILE* err);
// Appends the help lines of these two commands.
void appendKeyboardHelp(QByteArray& out);
