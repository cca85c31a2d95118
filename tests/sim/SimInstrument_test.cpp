// The simulated instrument's lid, latch and reports, and the commands that drive them.
#include "machine/devices/DeviceFixture.h"
#include "machine/link/LinkFixture.h"

#include "SimCommands.h"
#include "SimInstrument.h"
#include "support/LogCapture.h"
#include "support/ScopedRoot.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>

namespace {

// The frame of a lid status report.
QByteArray lidReport(int status)
{
    return bytesOf({0x1B, 0x83, 0x03, 0x02, 0x00, status, 0x00});
}

class SimLidStart : public ::testing::TestWithParam<bool> {};

TEST_P(SimLidStart, TheBoardWithTheSwitchesReportsTheLidClosed)
{
    ScopedRoot root;
    SimInstrument instrument(GetParam());
    ASSERT_TRUE(instrument.isOpen());
    // Read without flushing the line first, as the program's port does, to see what was sent.
    const QString switches = PathRoot::map(GetParam() ? QStringLiteral("/dev/ttyACM1") : QStringLiteral("/dev/ttyACM0"));
    const int fd = ::open(QFile::encodeName(switches).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(readBytes(fd, 7), lidReport(0));
    ::close(fd);
}

INSTANTIATE_TEST_SUITE_P(Boards, SimLidStart, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "MotorBoard" : "IoBoardAlone"; });

// The commands against an instrument with both boards, seen from the program's two links.
class SimCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(instrument.isOpen());
        ASSERT_TRUE(io.connected && motor.connected);
        io.listen(&ioPackets, {898, 899, 906, 919, 961, 897});
        motor.listen(&motorPackets, {898, 899, 906, 919, 961, 897});
        // Past the lid report the boards sent at their start, if it was not flushed away.
        settledIo();
        settledMotor();
    }
    // Runs a command that must succeed.
    void run(const char* line)
    {
        QString error;
        ASSERT_TRUE(SimCommands::execute(instrument, line, &error)) << line;
        EXPECT_TRUE(error.isEmpty()) << line << ": " << error.toStdString();
    }
    // What arrived on a link since the last call, once a board-information marker has been
    // answered: every report the board sent before the marker has come by then.
    QList<RecordingRecipient::Received> settled(ProgramLink& link, RecordingRecipient& packets, qsizetype* seen)
    {
        const auto answers = [&] {
            const QList<RecordingRecipient::Received> received = packets.received();
            return std::count_if(received.begin() + *seen, received.end(), [](const auto& r) { return r.type == 897; });
        };
        link.send(896, QByteArray());
        EXPECT_TRUE(waitUntil([&] { return answers() > 0; }));
        const QList<RecordingRecipient::Received> received = packets.received();
        const QList<RecordingRecipient::Received> fresh = received.mid(*seen);
        *seen = received.size();
        return fresh;
    }
    QList<RecordingRecipient::Received> settledIo() { return settled(io, ioPackets, &ioSeen); }
    QList<RecordingRecipient::Received> settledMotor() { return settled(motor, motorPackets, &motorSeen); }
    static QList<QPair<int, QByteArray>> typed(const QList<RecordingRecipient::Received>& received)
    {
        QList<QPair<int, QByteArray>> result;
        for (const auto& r : received)
            if (r.type != 897)
                result.append({r.type, r.payload});
        return result;
    }

    ScopedRoot root;
    LogCapture log{LogLevel::TRACE};
    SimInstrument instrument{true};
    // The recipients outlive the links, whose threads may still be handing them a packet.
    RecordingRecipient ioPackets;
    RecordingRecipient motorPackets;
    ProgramLink io{QStringLiteral("sio")};
    ProgramLink motor{QStringLiteral("motor"), QStringLiteral("/dev/ttyACM1"), 5};
    qsizetype ioSeen = 0;
    qsizetype motorSeen = 0;
};

using Sent = QList<QPair<int, QByteArray>>;

TEST_F(SimCommandTest, LidChangesAreReportedByTheMotorBoardOnly)
{
    run("lid open");
    run("lid open");  // no change, no report
    run("lid close");
    io.send(899, QByteArray());  // the I/O board holds no switches here and stays quiet
    EXPECT_EQ(typed(settledMotor()), (Sent{{899, bytesOf({1, 0})}, {899, bytesOf({0, 0})}}));
    EXPECT_EQ(typed(settledIo()), Sent{});
}

TEST_F(SimCommandTest, TheLatchCommandMakesThePulseLeaveTheLidShut)
{
    run("latch stick");
    EXPECT_TRUE(instrument.lid.latchSticks());
    instrument.lid.popLatch();
    EXPECT_TRUE(instrument.lid.closed());
    run("latch free");
    instrument.lid.popLatch();
    EXPECT_FALSE(instrument.lid.closed());
}

TEST_F(SimCommandTest, KeysFollowTheBoardAndItsVersion)
{
    run("press up");
    run("release up");
    run("version io 109");
    run("press enter io");
    run("release enter");  // an older I/O board reports no releases
    run("press run motor");
    run("release bumper motor");
    EXPECT_EQ(typed(settledIo()),
              (Sent{{961, bytesOf({2, 0, 1, 0})}, {961, bytesOf({2, 0, 0, 0})}, {906, bytesOf({4, 0})}}));
    EXPECT_EQ(typed(settledMotor()),
              (Sent{{961, bytesOf({6, 0, 1, 0})}, {961, bytesOf({5, 0, 0, 0})}}));
    EXPECT_EQ(instrument.io.identity().swVersion, 109);
}

TEST_F(SimCommandTest, ErrorsAndAccelerometerReportsGoOutOnTheNamedBoard)
{
    run("error io 7");
    run("error motor 0x13");
    run("accel motor 1 65535");
    EXPECT_EQ(typed(settledIo()), (Sent{{898, bytesOf({7, 0})}}));
    EXPECT_EQ(typed(settledMotor()), (Sent{{898, bytesOf({19, 0})}, {919, bytesOf({1, 0, 0xFF, 0xFF})}}));
}

TEST_F(SimCommandTest, BadArgumentsAreReportedAndUnknownCommandsRefused)
{
    for (const char* line : {"lid ajar", "latch", "press fly", "press up left", "error io", "error usb 1",
                             "error io 70000", "version motor x", "accel io 1"}) {
        QString error;
        EXPECT_TRUE(SimCommands::execute(instrument, line, &error)) << line;
        EXPECT_FALSE(error.isEmpty()) << line;
    }
    QString error;
    EXPECT_FALSE(SimCommands::execute(instrument, "frobnicate 1", &error));
    EXPECT_TRUE(error.isEmpty());
}

TEST(SimCommandsWithoutMotorBoard, MotorCommandsAreRefused)
{
    ScopedRoot root;
    SimInstrument instrument(false);
    QString error;
    EXPECT_TRUE(SimCommands::execute(instrument, "error motor 3", &error));
    EXPECT_EQ(error, QStringLiteral("no motor board"));
}

}  // namespace
