// The simulator's console: its help, and what a command that went through answers.
#include "SimConsole.h"
#include "SimInstrument.h"
#include "scene/RotorScene.h"
#include "scene/SceneCommands.h"
#include "support/ScopedRoot.h"

#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <string>

namespace {

// The I/O board alone, with its scene, under a fresh root.
class SimConsoleTest : public ::testing::Test {
protected:
    SimConsole::Reply run(const char* line) { return console.run(QByteArray(line)); }

    ScopedRoot root;
    SimInstrument instrument{false};
    RotorScene scene;
    SceneCommands sceneCommands{scene};
    std::mutex sceneLock;
    SimConsole console{instrument, sceneCommands, sceneLock};
};

// One line a form: every command the console takes shows, and each word the help names is a
// command the console knows, bare or with an argument.
TEST_F(SimConsoleTest, HelpNamesEveryCommandTheConsoleTakes)
{
    const SimConsole::Reply help = run("help");
    EXPECT_TRUE(help.known);
    EXPECT_TRUE(help.error.isEmpty());
    std::set<std::string> named;
    for (const QByteArray& line : help.output.split('\n')) {
        if (line.isEmpty())
            continue;
        ASSERT_TRUE(line.startsWith("  ")) << line.toStdString();
        const QByteArray word = line.simplified().split(' ').first();
        named.insert(word.toStdString());
        // "type" and "kbd" take their argument as the rest of the line, so bare they are no command.
        if (word != "help" && word != SimConsole::QUIT) {
            EXPECT_TRUE(console.run(word).known || console.run(word + " none").known) << word.toStdString();
        }
    }
    const std::set<std::string> commands = {
        "help", "quit",    "lcd",     "type",   "kbd",       "tube",   "label",  "view",     "spun",
        "lid",  "latch",   "press",   "release", "error",    "version", "accel", "memfree",  "ipaddr",
        "stick", "freespace", "eeprom", "actuator", "temp",  "alarm",  "printer", "extprinter",
    };
    EXPECT_EQ(named, commands);
}

// A command that went through and printed nothing says "ok"; one that printed, failed or is no
// command says only that.
TEST_F(SimConsoleTest, ACommandThatWentThroughSilentlyAnswersOk)
{
    const struct {
        const char* line;
        const char* output;
        bool error;
    } cases[] = {
        {"lid close", "ok\n", false},
        {"latch stick", "ok\n", false},
        {"memfree 5000", "ok\n", false},
        {"eeprom short 4", "ok\n", false},
        {"printer busy 2", "ok\n", false},
        {"label absent", "ok\n", false},
        {"tube none", "ok\n", false},
        {"lid sideways", "", true},
        {"spun now", "", true},
        {"lcd png", "", true},
        {"bogus", "", true},
    };
    for (const auto& c : cases) {
        const SimConsole::Reply reply = run(c.line);
        EXPECT_EQ(reply.output.toStdString(), c.output) << c.line;
        EXPECT_EQ(!reply.error.isEmpty(), c.error) << c.line << ": " << reply.error.toStdString();
    }
    EXPECT_TRUE(run("lcd").output.startsWith("LCD mode")) << "the screen, without an ok";
}

}  // namespace
