// Lamp, fan, lid latch and lid switches against the simulated boards.
#include "machine/OxelFan.h"
#include "machine/OxelLamp.h"
#include "machine/OxelLid.h"

#include "machine/devices/DeviceFixture.h"
#include "machine/link/LinkFixture.h"

#include "SimInstrument.h"
#include "boards/SimIoBoard.h"
#include "support/LogCapture.h"
#include "support/ScopedRoot.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

namespace {

// What the board received, in order, of the types it was told to record.
class BoardRecorder {
public:
    BoardRecorder(BoardLink& link, std::initializer_list<uint16_t> types) : m_link(link)
    {
        for (const uint16_t type : types)
            link.respond(type, [this](const BoardPacket& packet) {
                std::lock_guard locker(m_lock);
                m_packets.push_back(packet);
            });
    }
    // The board's link thread calls the recorder: it ends before the recorder goes.
    ~BoardRecorder() { m_link.stop(); }
    BoardRecorder(const BoardRecorder&) = delete;
    BoardRecorder& operator=(const BoardRecorder&) = delete;
    bool waitFor(size_t count)
    {
        return waitUntil([&] {
            std::lock_guard locker(m_lock);
            return m_packets.size() >= count;
        });
    }
    std::vector<BoardPacket> packets() const
    {
        std::lock_guard locker(m_lock);
        return m_packets;
    }

private:
    BoardLink& m_link;
    mutable std::mutex m_lock;
    std::vector<BoardPacket> m_packets;
};

using Bytes = std::vector<unsigned char>;

// The devices on the program's link to a bare I/O board, whose packets the test sends itself.
// Each test declares its link after its device, so that the link's thread, which feeds the
// device, ends before the device goes.
class IoBoardDeviceTest : public ::testing::Test {
protected:
    ScopedRoot root;
    LogCapture log{LogLevel::TRACE};
    SimIoBoard board;
};

TEST_F(IoBoardDeviceTest, LampCommandsCarryTheLowSixteenBitsOfTheLevel)
{
    BoardRecorder recorder(board.link(), {915});
    OxelLamp lamp(QStringLiteral("lamp"));
    ProgramLink program{QStringLiteral("sio")};
    ASSERT_TRUE(program.connected);
    lamp.setLink(program.link.get());
    lamp.init();
    lamp.on(70000);  // 70000 modulo 65536 is 4464, 0x1170
    lamp.on(300);
    lamp.on(0);
    lamp.off();
    ASSERT_TRUE(recorder.waitFor(4));
    const std::vector<BoardPacket> sent = recorder.packets();
    const std::vector<Bytes> expected = {{0x70, 0x11}, {0x2C, 0x01}, {0, 0}, {0, 0}};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(sent[i].type, 915);
        EXPECT_EQ(sent[i].payload, expected[i]) << i;
    }
}

TEST_F(IoBoardDeviceTest, TheFanSendsEverySettingItIsGiven)
{
    BoardRecorder recorder(board.link(), {908});
    OxelFan fan(QStringLiteral("fan"));
    ProgramLink program{QStringLiteral("sio")};
    ASSERT_TRUE(program.connected);
    fan.link = program.link.get();
    fan.init();
    fan.set(true);
    fan.on();
    EXPECT_TRUE(fan.fanOn);
    fan.off();
    EXPECT_FALSE(fan.fanOn);
    ASSERT_TRUE(recorder.waitFor(3));
    const std::vector<BoardPacket> sent = recorder.packets();
    EXPECT_EQ(sent[0].payload, (Bytes{1, 0}));
    EXPECT_EQ(sent[1].payload, (Bytes{1, 0}));
    EXPECT_EQ(sent[2].payload, (Bytes{0, 0}));
}

TEST_F(IoBoardDeviceTest, LatchPulseAndStatusQueryCarryNoPayload)
{
    BoardRecorder recorder(board.link(), {899, 905});
    OxelLid lid(QStringLiteral("lid"));
    ProgramLink program{QStringLiteral("sio")};
    ASSERT_TRUE(program.connected);
    lid.link = program.link.get();
    lid.init();
    lid.open();
    lid.query();
    ASSERT_TRUE(recorder.waitFor(2));
    const std::vector<BoardPacket> sent = recorder.packets();
    EXPECT_EQ(sent[0].type, 905);
    EXPECT_TRUE(sent[0].payload.empty());
    EXPECT_EQ(sent[1].type, 899);
    EXPECT_TRUE(sent[1].payload.empty());
}

TEST_F(IoBoardDeviceTest, TheStatusPollQueriesAtMostOnceASecond)
{
    BoardRecorder recorder(board.link(), {899, 905});
    OxelLid lid(QStringLiteral("lidSwitches"));
    ProgramLink program{QStringLiteral("sio")};
    ASSERT_TRUE(program.connected);
    lid.link = program.link.get();
    int64_t now = 1000;
    lid.secondsNow = [&] { return now; };
    lid.slice_4Hz();
    lid.slice_4Hz();
    now = 1001;
    lid.slice_4Hz();
    lid.slice_4Hz();
    now = 999;  // the clock set back: no query until it passes the last one again
    lid.slice_4Hz();
    lid.open();  // after every query on the line: once it arrives, all queries have
    ASSERT_TRUE(recorder.waitFor(3));
    const std::vector<BoardPacket> sent = recorder.packets();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].type, 899);
    EXPECT_EQ(sent[1].type, 899);
    EXPECT_EQ(sent[2].type, 905);
    EXPECT_EQ(lid.lastQueryTime, 1001);
}

TEST_F(IoBoardDeviceTest, TheLidStatusIsTheSignedWordOfTheLastReport)
{
    OxelLid lid(QStringLiteral("lidSwitches"));
    ProgramLink program{QStringLiteral("sio")};
    ASSERT_TRUE(program.connected);
    lid.link = program.link.get();
    lid.init();
    EXPECT_EQ(lid.status.load(), -1) << "no report yet: not closed";
    // Each report differs from the one before, so each one is seen arriving.
    const struct {
        QByteArray word;
        int status;
    } reports[] = {{bytesOf({0, 0}), 0}, {bytesOf({1, 0}), 1}, {bytesOf({0xFF, 0xFF}), -1},
                   {bytesOf({0, 0, 9}), 0}, {bytesOf({0x00, 0x80}), -32768}};
    for (const auto& report : reports) {
        board.link().send(899, report.word);
        EXPECT_TRUE(waitUntil([&] { return lid.status.load() == report.status; })) << report.status;
    }
}

TEST_F(IoBoardDeviceTest, TheLampKeepsTheReplyUnsigned)
{
    OxelLamp lamp(QStringLiteral("lamp"));
    ProgramLink program{QStringLiteral("sio")};
    ASSERT_TRUE(program.connected);
    lamp.setLink(program.link.get());
    lamp.init();
    board.link().send(916, bytesOf({0x00, 0x80}));
    EXPECT_TRUE(waitUntil([&] { return lamp.replyValue.load() == 32768; }));
}

// The lid of the whole simulated instrument, with its switches on the motor board or on the I/O
// board, and the program's two lid objects wired as the singleton wires them.
class InstrumentLidTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(instrument.isOpen());
        ASSERT_TRUE(io.connected);
        if (withMotorBoard()) {
            motor = std::make_unique<ProgramLink>(QStringLiteral("motor"), QStringLiteral("/dev/ttyACM1"), 5);
            ASSERT_TRUE(motor->connected);
        }
        switches.link = withMotorBoard() ? motor->link.get() : io.link.get();
        switches.init();
        latch.link = io.link.get();
        latch.init();
    }
    static bool withMotorBoard() { return GetParam(); }
    bool statusBecomes(int status)
    {
        return waitUntil([&] { return switches.status.load() == status; });
    }

    ScopedRoot root;
    LogCapture log{LogLevel::TRACE};
    SimInstrument instrument{withMotorBoard()};
    OxelLid switches{QStringLiteral("lidSwitches")};
    OxelLid latch{QStringLiteral("lidLatch")};
    // The links last: their threads, which feed the lids, end before the lids go.
    ProgramLink io{QStringLiteral("sio")};
    std::unique_ptr<ProgramLink> motor;
};

TEST_P(InstrumentLidTest, TheStatusFollowsTheReportsOfTheBoardWithTheSwitches)
{
    switches.query();
    ASSERT_TRUE(statusBecomes(0));
    instrument.lid.open();
    EXPECT_TRUE(statusBecomes(1));
    instrument.lid.close();
    EXPECT_TRUE(statusBecomes(0));
    // The latch object hears the reports only when both lid objects share the I/O board's link.
    EXPECT_EQ(latch.status.load(), withMotorBoard() ? -1 : 0);
}

TEST_P(InstrumentLidTest, ALatchPulseToTheIoBoardOpensTheLid)
{
    switches.query();
    ASSERT_TRUE(statusBecomes(0));
    latch.open();
    EXPECT_TRUE(statusBecomes(1));
    EXPECT_FALSE(instrument.lid.closed());
    EXPECT_EQ(instrument.ioDevices.latchPulses(), 1);
}

TEST_P(InstrumentLidTest, AStickingLatchLeavesTheLidClosed)
{
    switches.query();
    ASSERT_TRUE(statusBecomes(0));
    instrument.lid.setLatchSticks(true);
    latch.open();
    ASSERT_TRUE(waitUntil([&] { return instrument.ioDevices.latchPulses() == 1; }));
    EXPECT_TRUE(instrument.lid.closed());
    // A fresh answer after the pulse still says closed.
    switches.status = -1;
    switches.query();
    EXPECT_TRUE(statusBecomes(0));
}

INSTANTIATE_TEST_SUITE_P(Switches, InstrumentLidTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "OnTheMotorBoard" : "OnTheIoBoard"; });

}  // namespace
