// The external keyboard's capture: a hidden line edit that takes every key for itself.
#pragma once

#include "fsm/FsmMessage.h"

#include <QLineEdit>

#include <memory>

class KeyboardFifo;

// An invisible, zero-sized line edit holding what the operator types on the external keyboard.
// Escape and Enter go out as messages, the navigation keys as key codes, and the first text typed
// after allowFirstKeyEvent() as message 6. In a simulated run the typing comes from a FIFO under
// the path root instead of a real keyboard.
class Keyboard : public QLineEdit {
    Q_OBJECT
public:
    static constexpr int MAX_LENGTH = 50;

    Keyboard();
    ~Keyboard() override;

    // Takes over the keyboard (and, in a simulated run, starts reading the keyboard FIFO); leaves
    // message 6 disarmed.
    void initialize();
    // Arms message 6 for the next text typed and empties the text.
    void allowFirstKeyEvent();

    bool event(QEvent* e) override;

signals:
    void keypress(unsigned int key);
    void generateEvent(e_msg msg);

protected slots:
    void textChange(const QString& text);
    void cursorChange(int oldPos, int newPos);
    void endOfLine();

private:
    // Set: a text change emits nothing.
    bool firstEditDone = true;
    std::unique_ptr<KeyboardFifo> fifo;
};
