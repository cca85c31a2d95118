// The simulator's printer commands: status scripts of the internal printer, the external node.
#include "SimCommands.h"
#include "SimInstrument.h"

#include "platform/PathRoot.h"
#include "support/ScopedRoot.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

class SimPrinterCommandTest : public ::testing::Test {
protected:
    // Checks both that the command line was accepted and that it left no error text; an ASSERT
    // failing inside this void helper ends only the helper, so the calling test goes on to its own
    // checks.
    void run(const char* line)
    {
        QString error;
        ASSERT_TRUE(SimCommands::execute(instrument, line, &error)) << line;
        EXPECT_TRUE(error.isEmpty()) << line << ": " << error.toStdString();
    }
    // Reads the internal printer's fault settings afresh on each call, so every check sees the
    // state left by the latest command.
    SimInternalPrinter::Faults faults() { return instrument.io.printer().faults(); }

    ScopedRoot root;
    SimInstrument instrument{false};
};

TEST_F(SimPrinterCommandTest, StatusNamesAndCodesSetTheStatusOfEveryReply)
{
    struct Case {
        const char* line;
        int status;
    };
    // Each name stands for a fixed status number, and a number can also be given in hex or decimal
    // up to 255 (256 is refused in the bad-argument test), so "printer status 0x81" sets 129.
    const Case cases[] = {
        {"printer status headup", 1},      {"printer status paperout", 2},   {"printer status nearend", 3},
        {"printer status headtemp", 5},    {"printer status headvoltage", 6}, {"printer status hardware", 7},
        {"printer status notready", 0},    {"printer status normal", 4},      {"printer status 0x81", 0x81},
        {"printer status 255", 255},
    };
    // Each case overwrites the status set by the one before it, so the check must follow its own
    // command.
    for (const Case& c : cases) {
        run(c.line);
        EXPECT_EQ(faults().status, c.status) << c.line;
    }
}

TEST_F(SimPrinterCommandTest, BusySilenceAndLatenessAreSwitchedSeparately)
{
    run("printer busy 3");
    run("printer late 700");
    run("printer silent");
    EXPECT_EQ(faults().busyReplies, 3);
    EXPECT_EQ(faults().lateReplyMs, 700);
    EXPECT_TRUE(faults().silent);
    // Busy replies, lateness and silence are separate fields, and none of them changes the status
    // away from NORMAL.
    EXPECT_EQ(faults().status, SimInternalPrinter::NORMAL);
    // "answer" clears only silence and "late off" clears only the delay, so the busy count set
    // earlier is still 3.
    run("printer answer");
    run("printer late off");
    EXPECT_FALSE(faults().silent);
    EXPECT_EQ(faults().lateReplyMs, 0);
    EXPECT_EQ(faults().busyReplies, 3);
}

TEST_F(SimPrinterCommandTest, TheExternalPrinterNodeComesAndGoes)
{
    const QByteArray node = PathRoot::map(QStringLiteral("/dev/lp0")).toLocal8Bit();
    struct stat status;
    // The node must be absent before "present" is run and must be a FIFO once it is.
    EXPECT_NE(::lstat(node.constData(), &status), 0);
    run("extprinter present");
    ASSERT_EQ(::lstat(node.constData(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    EXPECT_TRUE(instrument.externalPrinter.isPresent());
    // A second "present" on a node that already exists must still succeed with no error, since
    // run() checks the error text is empty.
    run("extprinter present");
    run("extprinter absent");
    EXPECT_NE(::lstat(node.constData(), &status), 0);
    EXPECT_FALSE(instrument.externalPrinter.isPresent());
}

TEST_F(SimPrinterCommandTest, BadArgumentsAreReportedAndChangeNothing)
{
    for (const char* line : {"printer", "printer status", "printer status jammed", "printer status 256",
                             "printer busy", "printer busy -1", "printer late soon", "printer silent now",
                             "extprinter", "extprinter maybe"}) {
        QString error;
        // A bad argument still makes execute return true; the refusal is reported only through the
        // error text.
        EXPECT_TRUE(SimCommands::execute(instrument, line, &error)) << line;
        EXPECT_FALSE(error.isEmpty()) << line;
    }
    // A default-built Faults gives the values the printer must still hold after every refused
    // line.
    const SimInternalPrinter::Faults unchanged;
    EXPECT_EQ(faults().status, unchanged.status);
    EXPECT_EQ(faults().busyReplies, unchanged.busyReplies);
    EXPECT_EQ(faults().silent, unchanged.silent);
    EXPECT_EQ(faults().lateReplyMs, unchanged.lateReplyMs);
    EXPECT_FALSE(instrument.externalPrinter.isPresent());
}

// A file that is not a FIFO at the node is left alone and reported.
TEST_F(SimPrinterCommandTest, AFileInTheWayOfTheNodeIsKept)
{
    // The /dev folder is made under the root so that a plain file can sit where the node would go.
    root.makeDir(QStringLiteral("/dev"));
    QFile file(PathRoot::map(QStringLiteral("/dev/lp0")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("keep");
    file.close();
    QString error;
    EXPECT_TRUE(SimCommands::execute(instrument, "extprinter present", &error));
    EXPECT_TRUE(error.contains(QLatin1String("not a FIFO")));
    EXPECT_FALSE(instrument.externalPrinter.isPresent());
    // The file's contents must be unchanged after "present" refused it.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("keep"));
}

}  // namespace
