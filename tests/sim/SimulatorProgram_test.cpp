// The simulator program: boards up under its root, ended by "quit", a closed stdin or SIGTERM.
#include "machine/link/LinkFixture.h"
#include "support/ScopedRoot.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>

namespace {

enum class Ending { Quit, CloseStdin, Terminate };

void PrintTo(Ending ending, std::ostream* os)
{
    *os << (ending == Ending::Quit ? "quit" : ending == Ending::CloseStdin ? "closeStdin" : "terminate");
}

class SimulatorProgram : public ::testing::TestWithParam<Ending> {};

TEST_P(SimulatorProgram, RunsItsBoardsUntilToldToStop)
{
    ScopedRoot root;
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../oxelsimulator");
    ASSERT_TRUE(QFileInfo::exists(program)) << program.toStdString();
    QProcess simulator;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("OXEL_ROOT"), root.path());
    simulator.setProcessEnvironment(environment);
    simulator.start(program, {QStringLiteral("--io-version"), QStringLiteral("109")});
    ASSERT_TRUE(simulator.waitForStarted(2000));
    ASSERT_TRUE(simulator.waitForReadyRead(3000));
    EXPECT_EQ(simulator.readLine().trimmed(), QByteArray("ready"));
    const QString io = root.path() + QStringLiteral("/dev/ttyACM0");
    const QString motor = root.path() + QStringLiteral("/dev/ttyACM1");
    EXPECT_TRUE(QFileInfo(io).isSymLink());
    EXPECT_TRUE(QFileInfo(motor).isSymLink());

    switch (GetParam()) {
    case Ending::Quit:
        simulator.write("hello\nquit\n");
        break;
    case Ending::CloseStdin:
        simulator.closeWriteChannel();
        break;
    case Ending::Terminate:
        ::kill(pid_t(simulator.processId()), SIGTERM);
        break;
    }
    ASSERT_TRUE(simulator.waitForFinished(3000));
    EXPECT_EQ(simulator.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(simulator.exitCode(), 0);
    EXPECT_FALSE(QFileInfo(io).isSymLink());
    EXPECT_FALSE(QFileInfo(motor).isSymLink());
}

TEST(SimulatorCommands, DriveTheBoardsFromStandardInput)
{
    ScopedRoot root;
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../oxelsimulator");
    QProcess simulator;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("OXEL_ROOT"), root.path());
    simulator.setProcessEnvironment(environment);
    simulator.start(program, {});
    ASSERT_TRUE(simulator.waitForStarted(2000));
    ASSERT_TRUE(simulator.waitForReadyRead(3000));
    ASSERT_EQ(simulator.readLine().trimmed(), QByteArray("ready"));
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
    ASSERT_TRUE(simulator.waitForBytesWritten(1000));
    EXPECT_EQ(readBytes(motor, 14), bytesOf({0x1B, 0x83, 0x03, 0x02, 0, 0, 0, 0x1B, 0x83, 0x03, 0x02, 0, 1, 0}));
    EXPECT_EQ(readBytes(io, 9), bytesOf({0x1B, 0xC1, 0x03, 0x04, 0, 1, 0, 1, 0}));
    ::close(io);
    ::close(motor);
    simulator.write("quit\n");
    ASSERT_TRUE(simulator.waitForFinished(3000));
    EXPECT_TRUE(simulator.readAllStandardError().contains("unknown command: sing"));
}

INSTANTIATE_TEST_SUITE_P(Endings, SimulatorProgram,
                         ::testing::Values(Ending::Quit, Ending::CloseStdin, Ending::Terminate),
                         [](const auto& info) { return ::testing::PrintToString(info.param); });

}  // namespace
