// The simulator program: boards up under its root, ended by "quit", a closed stdin or SIGTERM.
#include "machine/link/LinkFixture.h"
#include "support/ScopedRoot.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <csignal>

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
    {
        ProgramLink io(QStringLiteral("sio"));
        ProgramLink motor(QStringLiteral("motor"), QStringLiteral("/dev/ttyACM1"), 5);
        ASSERT_TRUE(io.connected && motor.connected);
        RecordingRecipient ioPackets;
        RecordingRecipient motorPackets;
        io.listen(&ioPackets, {961});
        motor.listen(&motorPackets, {899});
        simulator.write("lid open\npress escape\nsing\n");
        ASSERT_TRUE(simulator.waitForBytesWritten(1000));
        ASSERT_TRUE(motorPackets.waitFor(1));
        EXPECT_EQ(motorPackets.received()[0].payload, bytesOf({1, 0}));
        ASSERT_TRUE(ioPackets.waitFor(1));
        EXPECT_EQ(ioPackets.received()[0].payload, bytesOf({1, 0, 1, 0}));
    }
    simulator.write("quit\n");
    ASSERT_TRUE(simulator.waitForFinished(3000));
    EXPECT_TRUE(simulator.readAllStandardError().contains("unknown command: sing"));
}

INSTANTIATE_TEST_SUITE_P(Endings, SimulatorProgram,
                         ::testing::Values(Ending::Quit, Ending::CloseStdin, Ending::Terminate),
                         [](const auto& info) { return ::testing::PrintToString(info.param); });

}  // namespace
