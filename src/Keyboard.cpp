// The external keyboard's capture: key mapping to messages and key codes, first-text message.
#include "Keyboard.h"

#include "KeyboardFifo.h"
#include "Log.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QKeyEvent>

namespace {
constexpr unsigned SPECIAL_KEYS = 0x01000000;
constexpr unsigned SPECIAL_KEY_COUNT = 24;
// Bits by key - 0x01000000: Home, End, Up, Down, PageUp, PageDown (Left and Right excluded).
constexpr unsigned NAVIGATION_MASK = 0xEB0000;
// With Qt's key codes, Up (0x01000013) gives index 0x13 = 19, and bit 19 is set in
// NAVIGATION_MASK.
constexpr unsigned ENTER_MASK = 0x30;  // Return and the keypad Enter
constexpr unsigned ESCAPE_MASK = 0x1;
}  // namespace

Keyboard::Keyboard() : QLineEdit(nullptr)
{
    DPRINTF(LogLevel::DEBUG, ": constructor\n");
    firstEditDone = true;
    // firstEditDone starts set, so nothing is emitted until allowFirstKeyEvent arms it.
    setMaxLength(MAX_LENGTH);
    setText(QString());
}

Keyboard::~Keyboard() = default;

void Keyboard::initialize()
{
    DPRINTF(LogLevel::DEBUG, ": # top windows: %d\n", int(QApplication::topLevelWidgets().size()));
    const QSize before = size();
    // Zero size keeps the widget unseen while grabKeyboard sends every key press to it.
    resize(0, 0);
    DPRINTF(LogLevel::DEBUG, ": size: %dx%d/%dx%d\n", before.width(), before.height(), width(), height());
    const bool wasVisible = isVisible();
    grabKeyboard();
    DPRINTF(LogLevel::DEBUG, ": vis: %d/%d\n", int(wasVisible), int(isVisible()));
    DPRINTF(LogLevel::DEBUG, ": # top windows: %d\n", int(QApplication::topLevelWidgets().size()));
    // textEdited fires only for typed edits and not for setText, so emptying the text in
    // allowFirstKeyEvent never emits message 6.
    connect(this, &QLineEdit::textEdited, this, &Keyboard::textChange);
    const QString fifoPath = Platform::keyboardFifo();
    if (!fifoPath.isEmpty())
        fifo = std::make_unique<KeyboardFifo>(fifoPath, this);
    firstEditDone = true;
}

void Keyboard::allowFirstKeyEvent()
{
    firstEditDone = false;
    setMaxLength(MAX_LENGTH);
    setText(QString());
}

bool Keyboard::event(QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        const unsigned key = unsigned(static_cast<QKeyEvent*>(e)->key());
        DPRINTF(LogLevel::DEBUG, ": key 0x%08x\n", key);
        DPRINTF(LogLevel::DEBUG, "Keyboard::event: key 0x%08x\n", key);
        // Unsigned subtraction makes any ordinary key below 0x01000000 wrap to a huge index, so
        // the range test below leaves it alone.
        const unsigned index = key - SPECIAL_KEYS;
        if (index < SPECIAL_KEY_COUNT) {
            const unsigned bit = 1u << index;
            if (bit & NAVIGATION_MASK) {
                emit keypress(key);
            } else if (bit & ENTER_MASK) {
                emit generateEvent(KYBD_ENTER);
                emit keypress(Qt::Key_Return);
            } else if (bit & ESCAPE_MASK) {
                emit generateEvent(ESCAPE);
                emit keypress(key);
            }
        }
    }
    // Every key still reaches the line edit, so typed text keeps building up even for keys that
    // were also emitted.
    return QLineEdit::event(e);
}

void Keyboard::textChange(const QString&)
{
    if (firstEditDone)
        return;
    emit generateEvent(KYBD_FIRST_KEY);
    // Cleared only by allowFirstKeyEvent, so each arming yields at most one message.
    firstEditDone = true;
}

void Keyboard::cursorChange(int oldPos, int newPos)
{
    DPRINTF(LogLevel::DEBUG, ": old/new: %2d/%2d\n", oldPos, newPos);
}

void Keyboard::endOfLine()
{
    DPRINTF(LogLevel::DEBUG, "\n");
}
