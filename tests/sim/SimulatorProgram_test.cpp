// The simulator program: boards up under its root, ended by "quit" or SIGTERM, refusing a bad root or scale.
#include "machine/link/LinkFixture.h"
#include "support/HangBound.h"
#include "support/ScopedRoot.h"
#include "SimulatorStart.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

enum class Ending { Quit, Terminate, CloseStdinThenTerminate };

void PrintTo(Ending ending, std::ostream* os)
{
    *os << (ending == Ending::Quit ? "quit" : ending == Ending::Terminate ? "terminate" : "closeStdinThenTerminate");
}

// Polls `done` every 10 ms until it holds; false only on a hang.
template <class Condition>
bool waitUntil(Condition done, int timeoutMs = HANG_BOUND_MS)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QThread::msleep(10);
    }
    return true;
}

// Whether the process has ended (gone, or a zombie nobody has reaped yet).
bool ended(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close < 0 || text.mid(close + 2, 1) == "Z";
}

class SimulatorProgram : public ::testing::TestWithParam<Ending> {};

TEST_P(SimulatorProgram, RunsItsBoardsUntilToldToStop)
{
    ScopedRoot root;
    ASSERT_TRUE(QFileInfo::exists(simulatorPath())) << simulatorPath().toStdString();
    QProcess simulator;
    simulator.setProcessEnvironment(withRoot(root.path()));
    simulator.start(simulatorPath(), {QStringLiteral("--io-version"), QStringLiteral("109")});
    ASSERT_TRUE(simulator.waitForStarted(HANG_BOUND_MS));
    ASSERT_TRUE(simulator.waitForReadyRead(HANG_BOUND_MS));
    EXPECT_EQ(simulator.readLine().trimmed(), QByteArray("ready"));
    const QString io = root.path() + QStringLiteral("/dev/ttyACM0");
    const QString motor = root.path() + QStringLiteral("/dev/ttyACM1");
    EXPECT_TRUE(QFileInfo(io).isSymLink());
    EXPECT_TRUE(QFileInfo(motor).isSymLink());

    switch (GetParam()) {
    case Ending::Quit:
        simulator.write("hello\nquit\n");
        break;
    case Ending::Terminate:
        ::kill(pid_t(simulator.processId()), SIGTERM);
        break;
    case Ending::CloseStdinThenTerminate:
        // The end of standard input leaves the boards up.
        simulator.closeWriteChannel();
        EXPECT_FALSE(simulator.waitForFinished(300));
        EXPECT_TRUE(QFileInfo(io).isSymLink());
        ::kill(pid_t(simulator.processId()), SIGTERM);
        break;
    }
    ASSERT_TRUE(simulator.waitForFinished(HANG_BOUND_MS));
    EXPECT_EQ(simulator.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(simulator.exitCode(), 0);
    EXPECT_FALSE(QFileInfo(io).isSymLink());
    EXPECT_FALSE(QFileInfo(motor).isSymLink());
}

TEST(SimulatorCommands, DriveTheBoardsFromStandardInput)
{
    ScopedRoot root;
    QProcess simulator;
    ASSERT_TRUE(startSimulator(simulator, root.path(), {}));
    // Raw reads without threads (ThreadSanitizer cannot follow threads beside a started process)
    // and without flushing the lines first, so the motor board's lid report at start comes first.
    const auto openNode = [&](const char* name) {
        return ::open(QFile::encodeName(root.path() + QStringLiteral("/dev/") + QLatin1String(name)).constData(),
                      O_RDWR | O_NOCTTY | O_NONBLOCK);
    };
    const int io = openNode("ttyACM0");
    const int motor = openNode("ttyACM1");
    ASSERT_GE(io, 0);
    ASSERT_GE(motor, 0);
    simulator.write("lid open\npress escape\nsing\n");
    ASSERT_TRUE(simulator.waitForBytesWritten(HANG_BOUND_MS));
    EXPECT_EQ(readBytes(motor, 14), bytesOf({0x1B, 0x83, 0x03, 0x02, 0, 0, 0, 0x1B, 0x83, 0x03, 0x02, 0, 1, 0}));
    EXPECT_EQ(readBytes(io, 9), bytesOf({0x1B, 0xC1, 0x03, 0x04, 0, 1, 0, 1, 0}));
    ::close(io);
    ::close(motor);
    simulator.write("quit\n");
    ASSERT_TRUE(simulator.waitForFinished(HANG_BOUND_MS));
    EXPECT_TRUE(simulator.readAllStandardError().contains("unknown command: sing"));
}

INSTANTIATE_TEST_SUITE_P(Endings, SimulatorProgram,
                         ::testing::Values(Ending::Quit, Ending::Terminate, Ending::CloseStdinThenTerminate),
                         [](const auto& info) { return ::testing::PrintToString(info.param); });

TEST(SimulatorProgram, StartedInTheBackgroundByAScriptEachBoardAnswersBoardInformation)
{
    ScopedRoot root;
    const QString output = root.path() + QStringLiteral("/simulator.out");
    // A script's background job: standard input is /dev/null, the script ends at once. The
    // script is started with fork and exec rather than QProcess, whose way of starting a child
    // leaves ThreadSanitizer blind to the port threads' locking afterwards.
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const QByteArray rootBytes = QFile::encodeName(root.path());
    const QByteArray programBytes = QFile::encodeName(simulatorPath());
    const QByteArray outputBytes = QFile::encodeName(output);
    const pid_t shell = fork();
    ASSERT_GE(shell, 0);
    if (shell == 0) {
        ::dup2(pipeFds[1], STDOUT_FILENO);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        ::setenv("OXEL_ROOT", rootBytes.constData(), 1);
        ::execl("/bin/sh", "sh", "-c", "\"$0\" --io-version 109 --motor-version 123 </dev/null >\"$1\" 2>&1 & echo $!",
                programBytes.constData(), outputBytes.constData(), static_cast<char*>(nullptr));
        _exit(127);
    }
    ::close(pipeFds[1]);
    QByteArray echoed;
    char buffer[64];
    for (ssize_t got; (got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        echoed.append(buffer, got);
    ::close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(shell, &status, 0), shell);
    const qint64 pid = echoed.trimmed().toLongLong();
    ASSERT_GT(pid, 0);
    const auto printed = [&] {
        QFile file(output);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    ASSERT_TRUE(waitUntil([&] { return printed().contains("ready\n"); })) << printed().constData();

    {
        RecordingRecipient ioReplies, motorReplies;
        auto io = std::make_unique<ProgramLink>(QStringLiteral("sio"), QStringLiteral("/dev/ttyACM0"), 4);
        auto motor = std::make_unique<ProgramLink>(QStringLiteral("motor"), QStringLiteral("/dev/ttyACM1"), 5);
        ASSERT_TRUE(io->connected);
        ASSERT_TRUE(motor->connected);
        io->listen(&ioReplies, {897});
        motor->listen(&motorReplies, {897});
        ASSERT_TRUE(io->send(896, QByteArray()));
        ASSERT_TRUE(motor->send(896, QByteArray()));
        ASSERT_TRUE(ioReplies.waitFor(1));
        ASSERT_TRUE(motorReplies.waitFor(1));
        // Board id, then software version times 100, each a little-endian word.
        EXPECT_EQ(ioReplies.received()[0].payload, bytesOf({4, 0, 109, 0}));
        EXPECT_EQ(motorReplies.received()[0].payload, bytesOf({5, 0, 123, 0}));
    }

    ASSERT_EQ(::kill(pid_t(pid), SIGTERM), 0);
    EXPECT_TRUE(waitUntil([&] { return ended(pid); }));
    EXPECT_FALSE(QFileInfo(root.path() + QStringLiteral("/dev/ttyACM0")).isSymLink());
    EXPECT_FALSE(QFileInfo(root.path() + QStringLiteral("/dev/ttyACM1")).isSymLink());
}

// A root it cannot make ends the simulator with a line that names it, before anything is put
// under it: the program checks its root through SimRoot, whose refusals of the host's own "/" are
// tested in process. No test hands the program a root that reaches the host.
TEST(SimulatorProgram, RefusesARootItCannotMake)
{
    ScopedRoot scratch;
    const QString file = scratch.path() + QStringLiteral("/file");
    ASSERT_TRUE(QFile(file).open(QIODevice::WriteOnly));
    QProcess simulator;
    simulator.setProcessEnvironment(withRoot(file + QStringLiteral("/root")));
    simulator.start(simulatorPath(), {});
    ASSERT_TRUE(simulator.waitForFinished(HANG_BOUND_MS));
    EXPECT_EQ(simulator.exitCode(), 2);
    EXPECT_EQ(simulator.readAllStandardError().toStdString(),
              "oxelsimulator: cannot make the root directory " + file.toStdString() + "/root\n");
}

// The boards' time runs only at a scale the program's clocks take too: any other ends the
// simulator at once with one line that names the option, and nothing before it.
TEST(SimulatorProgram, RefusesATimeScaleOutsideTheProgramsRange)
{
    ScopedRoot root;
    for (const char* scale : {"inf", "nan", "1e30", "0", "-1", "fast", "1000.5"}) {
        SCOPED_TRACE(scale);
        QProcess simulator;
        simulator.setProcessEnvironment(withRoot(root.path()));
        simulator.start(simulatorPath(), {QStringLiteral("--time-scale"), QLatin1String(scale)});
        ASSERT_TRUE(simulator.waitForFinished(-1));
        EXPECT_EQ(simulator.exitCode(), 2);
        EXPECT_FALSE(simulator.readAllStandardOutput().contains("ready"));
        EXPECT_EQ(simulator.readAllStandardError().toStdString(),
                  "oxelsimulator: --time-scale: the time scale must be a number from 0.001 to 1000, not \"" + std::string(scale)
                      + "\"\n");
    }
}

// An empty name for the picture written on every change would write no picture at all: the
// simulator ends at once with one line that names the option.
TEST(SimulatorProgram, RefusesAnEmptyNameForTheLcdPicture)
{
    ScopedRoot root;
    for (const QStringList& arguments :
         {QStringList{QStringLiteral("--lcd-png=")}, QStringList{QStringLiteral("--lcd-png"), QString()}}) {
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        QProcess simulator;
        simulator.setProcessEnvironment(withRoot(root.path()));
        simulator.start(simulatorPath(), arguments);
        ASSERT_TRUE(simulator.waitForFinished(HANG_BOUND_MS));
        EXPECT_EQ(simulator.exitCode(), 2);
        EXPECT_FALSE(simulator.readAllStandardOutput().contains("ready"));
        EXPECT_EQ(simulator.readAllStandardError().toStdString(), "oxelsimulator: --lcd-png needs a file name\n");
    }
}

}  // namespace
