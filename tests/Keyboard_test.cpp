// The external keyboard's capture: key mapping, the first-text message, line-edit limits and the
// simulated keyboard's FIFO.
#include "Keyboard.h"
#include "KeyboardFifo.h"

#include "platform/PathRoot.h"
#include "support/HangBound.h"
#include "support/LogCapture.h"
#include "support/ScopedRoot.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every signal of the keyboard in the order emitted: "msg N" or "key 0x...".
class KeyboardSignals {
public:
    // A message is logged as its int value. A key is logged as eight zero-padded hex digits, so
    // Qt::Key_Escape shows as "key 0x01000000".
    explicit KeyboardSignals(Keyboard& keyboard)
    {
        QObject::connect(&keyboard, &Keyboard::generateEvent, [this](e_msg m) { log << QStringLiteral("msg %1").arg(int(m)); });
        QObject::connect(&keyboard, &Keyboard::keypress,
                         [this](unsigned k) { log << QStringLiteral("key 0x%1").arg(k, 8, 16, QLatin1Char('0')); });
    }
    // Taking clears the log, so each check sees only the signals emitted since the previous take.
    QStringList take()
    {
        QStringList taken = log;
        log.clear();
        return taken;
    }

private:
    QStringList log;
};

// Only Escape and Return, which Enter maps onto, emit a message before their key code. The other
// mapped keys emit only a key code.
TEST(Keyboard, MapsKeysToMessagesAndKeyCodes)
{
    struct Case {
        int key;
        QStringList signalsEmitted;
    };
    const Case cases[] = {
        {Qt::Key_Escape, {"msg 3", "key 0x01000000"}},
        {Qt::Key_Return, {"msg 4", "key 0x01000004"}},
        {Qt::Key_Enter, {"msg 4", "key 0x01000004"}},  // the keypad Enter reports as Return
        {Qt::Key_Home, {"key 0x01000010"}},
        {Qt::Key_End, {"key 0x01000011"}},
        {Qt::Key_Up, {"key 0x01000013"}},
        {Qt::Key_Down, {"key 0x01000015"}},
        {Qt::Key_PageUp, {"key 0x01000016"}},
        {Qt::Key_PageDown, {"key 0x01000017"}},
        // Left and Right only move the cursor; nothing else in the range is mapped.
        {Qt::Key_Left, {}},
        {Qt::Key_Right, {}},
        {Qt::Key_Tab, {}},
        {Qt::Key_Backspace, {}},
        {Qt::Key_Delete, {}},
        {Qt::Key_Insert, {}},
        {Qt::Key_Pause, {}},
        {Qt::Key_F1, {}},
        {Qt::Key_A, {}},
        {Qt::Key_5, {}},
    };
    Keyboard keyboard;
    KeyboardSignals signalLog(keyboard);
    for (const Case& c : cases) {
        // keyClick sends a press and a release; the expected signals come from the press alone, as
        // the release check below confirms.
        QTest::keyClick(&keyboard, Qt::Key(c.key));
        // On failure the key is printed in hex, which is how the codes in the table are written.
        EXPECT_EQ(signalLog.take(), c.signalsEmitted) << std::hex << c.key;
    }
    // A release maps to nothing.
    QTest::keyRelease(&keyboard, Qt::Key_Escape);
    EXPECT_TRUE(signalLog.take().isEmpty());
}

// After initialize, typing edits the text without any message. allowFirstKeyEvent empties the text
// and re-arms, so the next key emits message 6 exactly once.
TEST(Keyboard, FirstTextAfterRearmingEmitsMessageSixOnce)
{
    Keyboard keyboard;
    keyboard.initialize();
    KeyboardSignals signalLog(keyboard);
    QTest::keyClicks(&keyboard, QStringLiteral("ab"));
    EXPECT_TRUE(signalLog.take().isEmpty()) << "disarmed after initialize";
    EXPECT_EQ(keyboard.text(), QStringLiteral("ab"));

    keyboard.allowFirstKeyEvent();
    EXPECT_TRUE(signalLog.take().isEmpty()) << "emptying the text is no edit";
    EXPECT_EQ(keyboard.text(), QString());
    QTest::keyClick(&keyboard, Qt::Key_X);
    EXPECT_EQ(signalLog.take(), QStringList{QStringLiteral("msg 6")});
    QTest::keyClick(&keyboard, Qt::Key_Y);
    EXPECT_TRUE(signalLog.take().isEmpty());
}

// With "abcd" typed, Home puts the cursor at 0, Right at 1, End at 4 and Left back at 3.
TEST(Keyboard, EditsItsLineUpToFiftyCharacters)
{
    Keyboard keyboard;
    QTest::keyClicks(&keyboard, QStringLiteral("abcd"));
    QTest::keyClick(&keyboard, Qt::Key_Home);
    EXPECT_EQ(keyboard.cursorPosition(), 0);
    QTest::keyClick(&keyboard, Qt::Key_Right);
    EXPECT_EQ(keyboard.cursorPosition(), 1);
    QTest::keyClick(&keyboard, Qt::Key_End);
    EXPECT_EQ(keyboard.cursorPosition(), 4);
    QTest::keyClick(&keyboard, Qt::Key_Left);
    EXPECT_EQ(keyboard.cursorPosition(), 3);

    keyboard.initialize();
    keyboard.allowFirstKeyEvent();
    KeyboardSignals signalLog(keyboard);
    // Fifty characters fill the line and emit message 6 once. The fifty-first neither changes the
    // text nor emits anything.
    QTest::keyClicks(&keyboard, QString(50, QLatin1Char('7')));
    EXPECT_EQ(signalLog.take(), QStringList{QStringLiteral("msg 6")});
    QTest::keyClick(&keyboard, Qt::Key_8);
    EXPECT_EQ(keyboard.text(), QString(50, QLatin1Char('7')));
    EXPECT_TRUE(signalLog.take().isEmpty());
}

// Runs the event loop until `done`, or until `limitMs` have passed (by default only a hang).
template <typename Done>
bool processUntil(Done done, int limitMs = HANG_BOUND_MS)
{
    // The loop polls: each pass handles events for at most 20 ms and then checks `done` again. The
    // final `done()` makes a condition met on the last pass count as success.
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// The keyboard itself creates the FIFO at the mapped /sim/keyboard and holds it for reading. That
// is why this non-blocking open for writing can succeed.
TEST(Keyboard, SimulatedRunTypesWhatTheFifoSays)
{
    ScopedRoot root;
    Keyboard keyboard;
    keyboard.initialize();
    keyboard.allowFirstKeyEvent();
    KeyboardSignals signalLog(keyboard);
    const QByteArray fifo = PathRoot::map(QStringLiteral("/sim/keyboard")).toLocal8Bit();
    const int fd = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0) << "the program makes and reads the FIFO";
    // Among these lines, the unknown key "bogus", the line "hello" with no command and the
    // 400-byte text line produce no signal. Text, home, esc and enter give the six signals
    // expected below.
    const QByteArray lines = "text Ab\xc3\xa9\x01 1\n"
                             "key bogus\n"
                             "key home\n"
                             "hello\n"
                             "text " + QByteArray(400, 'z') + "\n"
                             "key esc\n"
                             "key enter\n";
    // The whole batch of lines has to go in with a single write.
    ASSERT_EQ(::write(fd, lines.constData(), size_t(lines.size())), lines.size());
    ::close(fd);
    // `seen` collects across polls because each take empties the signal log.
    QStringList seen;
    ASSERT_TRUE(processUntil([&] {
        seen += signalLog.take();
        return seen.size() >= 6;
    })) << seen.join(QStringLiteral(", ")).toStdString();
    // The control character is dropped; the over-long line is dropped whole.
    EXPECT_EQ(keyboard.text(), QStringLiteral("Ab\u00e9 1"));
    // The cursor is at 0 because "key home" came after the text was typed.
    EXPECT_EQ(keyboard.cursorPosition(), 0);
    EXPECT_EQ(seen, (QStringList{"msg 6", "key 0x01000010", "msg 3", "key 0x01000000", "msg 4", "key 0x01000004"}));
}

// A flood of typing is read a bounded amount per wake-up, so a timer that is due runs while
// the flood is still being typed, not only after it.
TEST(Keyboard, FloodOfTypingLeavesTheEventLoopToTimers)
{
    // The flood holds at least 32 reads' worth of bytes. Each "key home\n" is 9 bytes, so `lines`
    // is the flood's size divided by 9.
    ScopedRoot root;
    Keyboard keyboard;
    keyboard.initialize();
    int keysTyped = 0;
    QObject::connect(&keyboard, &Keyboard::keypress, [&](unsigned) { ++keysTyped; });
    const QByteArray fifo = PathRoot::map(QStringLiteral("/sim/keyboard")).toLocal8Bit();
    const int fd = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    QByteArray flood;
    while (flood.size() < 32 * KeyboardFifo::READ_PER_WAKE)
        flood += "key home\n";
    const int lines = int(flood.size() / 9);
    ASSERT_EQ(::write(fd, flood.constData(), size_t(flood.size())), flood.size());
    ::close(fd);

    int firingsMidFlood = 0;
    QTimer timer;
    // A zero-interval timer fires whenever the loop gets a turn. A firing counts only while some,
    // but not all, of the keys have been typed.
    QObject::connect(&timer, &QTimer::timeout, [&] { firingsMidFlood += keysTyped > 0 && keysTyped < lines; });
    timer.start(0);
    // The limit is raised to 60 s because typing the whole flood can take long on a loaded
    // machine.
    ASSERT_TRUE(processUntil([&] { return keysTyped == lines; }, 60000)) << keysTyped << " of " << lines;
    EXPECT_GT(firingsMidFlood, 0);
}

// The program reads only a FIFO of its own user that no other user may write to.
TEST(KeyboardFifo, RefusesAFifoOthersCouldWrite)
{
    // The other user's id is the own id plus 4242, only so that it differs from the own id.
    struct Case {
        const char* name;
        uid_t owner;  // 0: the program's own user
        mode_t mode;
        const char* logged;  // null: accepted
    };
    const uid_t me = ::geteuid();
    const Case cases[] = {
        {"own, private", 0, 0600, nullptr},
        {"own, group may write", 0, 0660, nullptr},
        {"own, others may write", 0, 0602, "writable by others (mode 0602)"},
        {"another user's", me + 4242, 0600, "owned by user"},
    };
    bool ownerCaseSkipped = false;
    for (const Case& c : cases) {
        // Without root, the other-user case is skipped and the remaining cases still run. The test
        // is marked as skipped only after all of them.
        if (c.owner && me != 0) {
            ownerCaseSkipped = true;  // handing the FIFO to another user needs root
            continue;
        }
        ScopedRoot root;
        LogCapture log(LogLevel::WARN);
        const QString path = root.makeDir(QStringLiteral("/sim")) + QStringLiteral("/keyboard");
        const QByteArray file = path.toLocal8Bit();
        // mkfifo's mode is reduced by the umask, so chmod then sets the exact mode each case
        // needs.
        ASSERT_EQ(::mkfifo(file.constData(), 0600), 0);
        ASSERT_EQ(::chmod(file.constData(), c.mode), 0);
        if (c.owner) {
            ASSERT_EQ(::chown(file.constData(), c.owner, c.owner), 0);
        }
        QWidget target;
        KeyboardFifo reader(path, &target);
        // With no reader holding the FIFO, a writer that will not wait cannot open it.
        const int fd = ::open(file.constData(), O_WRONLY | O_NONBLOCK);
        // An accepted FIFO is held open by the reader, so the non-blocking writer opens it. A
        // refused one is not held, so the open fails.
        EXPECT_EQ(fd >= 0, c.logged == nullptr) << c.name;
        if (fd >= 0)
            ::close(fd);
        // A refusal is logged with this prefix followed by the reason. Accepted cases must not log
        // the prefix at all.
        const QString refusal = QStringLiteral("keyboard FIFO %1 refused: ").arg(path);
        if (c.logged) {
            EXPECT_TRUE(log.contains(refusal + QLatin1String(c.logged)))
                << c.name << ": " << log.lines().join('\n').toStdString();
        } else {
            EXPECT_FALSE(log.contains(refusal)) << c.name;
        }
    }
    if (ownerCaseSkipped)
        GTEST_SKIP() << "the case of another user's FIFO needs root";
}

// Names match only exactly and in lower case: "left" has no mapping, and "ESC" and the empty name
// also give 0.
TEST(KeyboardFifo, KnowsTheSimulatorsKeyNames)
{
    struct Case {
        const char* name;
        int key;
    };
    for (const Case& c : {Case{"esc", Qt::Key_Escape}, {"enter", Qt::Key_Return}, {"home", Qt::Key_Home},
                          {"end", Qt::Key_End}, {"up", Qt::Key_Up}, {"down", Qt::Key_Down},
                          {"pgup", Qt::Key_PageUp}, {"pgdn", Qt::Key_PageDown}, {"left", 0}, {"ESC", 0}, {"", 0}})
        EXPECT_EQ(KeyboardFifo::keyForName(c.name), c.key) << c.name;
}

}  // namespace
