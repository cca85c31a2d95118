// The simulator's console: its help, and what a command that went through answers.
#include "ConsoleHelp.h"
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
        // A summary's further lines stand under its first.
        if (line.isEmpty() || line.startsWith("   "))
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

// Every line of `text` fits an 80-column terminal.
void expectWithinTerminal(const QByteArray& text, const char* what)
{
    for (const QByteArray& line : text.split('\n'))
        EXPECT_LE(line.size(), 80) << what << ": " << line.toStdString();
}

// Text is broken only at its blanks, so joining the lines again gives the words back whole; the
// further lines start at the indent, and a word wider than a line stands alone unsplit.
TEST(ConsoleWrap, BreaksAtBlanksUnderTheIndentWithinTheWidth)
{
    const QByteArray longWord(90, 'w');
    const struct {
        QByteArray before;
        QByteArray text;
        qsizetype indent;
        int lines;
    } cases[] = {
        {"", "short text", 0, 1},
        // Up to the 80th column, and one past it.
        {QByteArray(71, 'x'), "just fits", 4, 1},
        {QByteArray(72, 'x'), "just fits", 4, 2},
        {"  lead  ", QByteArray("every reply's status: normal, headup, paperout, nearend, notready, headtemp, "
                                "headvoltage, hardware, or 0 to 255 and some more words to fill a third line"),
         8, 3},
        {"    ", "a " + longWord + " b", 4, 3},
    };
    for (const auto& c : cases) {
        QByteArray out = c.before;
        appendWrapped(out, c.text, c.indent);
        const QList<QByteArray> lines = out.split('\n');
        EXPECT_EQ(lines.size(), c.lines) << out.toStdString();
        EXPECT_TRUE(out.startsWith(c.before)) << out.toStdString();
        EXPECT_EQ(out.mid(c.before.size()).simplified(), c.text.simplified()) << "a word split: " << out.toStdString();
        for (qsizetype i = 1; i < lines.size(); ++i) {
            EXPECT_TRUE(lines[i].startsWith(QByteArray(c.indent, ' '))) << lines[i].toStdString();
            EXPECT_NE(lines[i].mid(c.indent, 1), " ") << lines[i].toStdString();
        }
        for (const QByteArray& line : lines) {
            if (line.contains(longWord))
                EXPECT_EQ(line.trimmed(), longWord);
            else
                EXPECT_LE(line.size(), 80) << line.toStdString();
        }
    }
}

// The help fits an 80-column terminal with no word cut in two: the longest summary reads whole
// once its lines are joined.
TEST_F(SimConsoleTest, HelpFitsEightyColumnsWithWholeWords)
{
    const QByteArray help = run("help").output;
    expectWithinTerminal(help, "help");
    EXPECT_TRUE(help.simplified().contains("every reply's status: normal, headup, paperout, nearend, notready, "
                                           "headtemp, headvoltage, hardware, or 0 to 255"))
        << help.toStdString();
    EXPECT_TRUE(help.simplified().contains("commands unanswered / answered; moves stop half way / finish"))
        << help.toStdString();
}

// What a person meets who mistypes: the way to the help, the classes for a name that is no class
// (with a seed or without), and the reader's reason for a path that names no file.
TEST_F(SimConsoleTest, AMistypedLineGetsTheHelpTheClassesOrTheFilesReason)
{
    const QByteArray missing = (root.path() + QStringLiteral("/missing.raw")).toUtf8();
    const QByteArray classes = "the classes are:\n";
    const struct {
        QByteArray line;
        QList<QByteArray> says;
        bool listsClasses;
    } cases[] = {
        {"bogus", {"unknown command: bogus (type help for the commands)\n"}, false},
        {"tube spun_tueb --seed 3", {"tube spun_tueb --seed 3: spun_tueb is not a tube class; " + classes}, true},
        {"tube spun_tueb", {"tube spun_tueb: spun_tueb is neither a tube class nor a file; " + classes}, true},
        {"tube " + missing, {"tube " + missing + ": " + missing + " cannot be read: no such file or directory\n"}, false},
        {"tube no-such-tube.raw", {"no-such-tube.raw cannot be read: no such file or directory\n"}, false},
        {"tube spun_tube --seed x", {"usage: tube FILE.raw | tube CLASS [--seed N] | tube none\n"}, false},
    };
    for (const auto& c : cases) {
        const SimConsole::Reply reply = console.run(c.line);
        EXPECT_TRUE(reply.output.isEmpty()) << c.line.toStdString();
        for (const QByteArray& text : c.says)
            EXPECT_TRUE(reply.error.contains(text)) << c.line.toStdString() << " said " << reply.error.toStdString();
        // The classes go on the lines below the first, within the terminal's width.
        const QByteArray below = reply.error.mid(reply.error.indexOf('\n') + 1);
        EXPECT_EQ(below.simplified(), c.listsClasses ? scene.classes().tubeNames().join(QStringLiteral(", ")).toUtf8()
                                                     : QByteArray())
            << c.line.toStdString();
        expectWithinTerminal(below, c.line.constData());
    }
    EXPECT_EQ(scene.tubeText(), QStringLiteral("none"));
}

}  // namespace
