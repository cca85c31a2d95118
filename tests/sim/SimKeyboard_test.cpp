// The simulator's external keyboard: its typing reaches the program's keyboard capture.
#include "Keyboard.h"
#include "SimKeyboard.h"

#include "support/HangBound.h"
#include "support/ScopedRoot.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// The typed text sits in the FIFO until the program's keyboard starts reading. Then "home" moves
// the cursor without changing the text, and "esc" yields a single message.
TEST(SimKeyboard, TypingAndKeysReachTheProgramsKeyboard)
{
    ScopedRoot root;
    SimKeyboard simulated;
    QString error;
    // Typed before the program reads: the line waits in the FIFO.
    ASSERT_TRUE(simulated.type("ID 42", &error)) << error.toStdString();
    Keyboard keyboard;
    keyboard.initialize();
    QList<int> messages;
    QObject::connect(&keyboard, &Keyboard::generateEvent, [&](e_msg m) { messages << int(m); });
    ASSERT_TRUE(simulated.key("home", &error));
    ASSERT_TRUE(simulated.key("esc", &error));
    QElapsedTimer timer;
    timer.start();
    // Spins the event loop in slices of up to 20 ms until the first message arrives or the hang
    // bound passes.
    while (messages.isEmpty() && timer.elapsed() < HANG_BOUND_MS)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(keyboard.text(), QStringLiteral("ID 42"));
    EXPECT_EQ(keyboard.cursorPosition(), 0);
    EXPECT_EQ(messages, QList<int>{3});
}

TEST(SimKeyboard, CommandsAreCheckedBeforeTheyAreSent)
{
    ScopedRoot root;
    SimKeyboard simulated;
    // `handled` is whether runKeyboardCommand took the line as its own. `reportsError` is whether
    // it wrote anything to the error stream.
    struct Case {
        const char* command;
        bool handled;
        bool reportsError;
    };
    const Case cases[] = {
        {"type hello", true, false}, {"type a\tb", true, true}, {"kbd pgdn", true, false},
        {"kbd left", true, true},    {"kbd", false, false},     {"lid open", false, false},
    };
    for (const Case& c : cases) {
        // The buffer starts zeroed, so an empty first byte after fclose flushes the stream means
        // nothing was written.
        char buffer[256] = {};
        FILE* err = fmemopen(buffer, sizeof buffer, "w");
        EXPECT_EQ(runKeyboardCommand(simulated, c.command, err), c.handled) << c.command;
        std::fclose(err);
        EXPECT_EQ(buffer[0] != '\0', c.reportsError) << c.command << ": " << buffer;
    }
}

// A regular file where the FIFO belongs is never written to: every line is refused.
TEST(SimKeyboard, LeavesARegularFileAtTheFifoPathAlone)
{
    ScopedRoot root;
    QFile file(root.makeDir(QStringLiteral("/sim")) + QStringLiteral("/keyboard"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("notes\n");
    file.close();
    SimKeyboard simulated;
    // Tried twice: the refusal holds on every attempt, not just the first.
    for (int attempt = 0; attempt < 2; ++attempt) {
        QString error;
        EXPECT_FALSE(simulated.type("ID 42", &error));
        EXPECT_TRUE(error.contains(QStringLiteral("not a FIFO"))) << error.toStdString();
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("notes\n"));
}

}  // namespace
