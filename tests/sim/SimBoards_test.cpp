// The simulated boards on their pseudo-terminals, talking to the program's own port and link.
#include "machine/devices/DeviceFixture.h"
#include "machine/link/LinkFixture.h"

#include "boards/SimIoBoard.h"
#include "boards/SimMotorBoard.h"
#include "support/HangBound.h"
#include "support/LogCapture.h"
#include "support/ScopedRoot.h"
#include "machine/FaultHandler.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

// The board-information request the program sends and the id of the reply it listens for, used
// throughout these tests.
constexpr uint16_t REQUEST = 896;
constexpr uint16_t REPLY = 897;

class SimBoardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fault handler is a process-wide instance, so a fault left by an earlier test is
        // cleared first.
        FaultHandler::Instance()->clear_fault();
        ASSERT_TRUE(board.link().isOpen());
        ASSERT_TRUE(program.connected);
        // Only packets with id REPLY are recorded, so other board traffic does not count towards
        // waitFor.
        program.listen(&replies, {REPLY});
    }

    // First, so the board's and the link's threads count as new.
    NewThreadsCpu newThreads;
    ScopedRoot root;
    LogCapture log{LogLevel::TRACE};
    // The board is declared before the program link, so by member construction order its device
    // node exists when the link connects.
    SimIoBoard board;
    ProgramLink program{QStringLiteral("sio")};
    RecordingRecipient replies;
};

TEST_F(SimBoardTest, TheDeviceNodeIsALinkToThePtySlave)
{
    // PathRoot::map places /dev/ttyACM0 under the scoped root, where the board makes its node.
    const QFileInfo node(PathRoot::map(QStringLiteral("/dev/ttyACM0")));
    EXPECT_TRUE(node.isSymLink());
    EXPECT_TRUE(node.symLinkTarget().startsWith(QLatin1String("/dev/pts/")));
}

TEST_F(SimBoardTest, TheIoBoardAnswersBoardInformation)
{
    ASSERT_TRUE(program.send(REQUEST, QByteArray()));
    ASSERT_TRUE(replies.waitFor(1));
    EXPECT_EQ(replies.received()[0].payload, bytesOf({4, 0, 110, 0}));

    BoardIdentity identity = board.identity();
    identity.swVersion = 0x011B;  // an escape byte in the reply, sent as it is
    identity.extended = true;
    identity.extWord = 0x0102;
    identity.hardwareId = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
    board.setIdentity(identity);
    ASSERT_TRUE(program.send(REQUEST, QByteArray()));
    ASSERT_TRUE(replies.waitFor(2));
    const QByteArray extended = replies.received()[1].payload;
    ASSERT_EQ(extended.size(), 28);
    // Multi-byte fields are little-endian: swVersion 0x011B goes out as 1B 01 and extWord 0x0102
    // as 02 01, after the leading 4, 0. Sixteen zero bytes follow, and the six hardware-id bytes
    // end the 28.
    EXPECT_EQ(extended.left(6), bytesOf({4, 0, 0x1B, 0x01, 0x02, 0x01}));
    EXPECT_EQ(extended.mid(6, 16), QByteArray(16, '\0'));
    EXPECT_EQ(extended.right(6), bytesOf({0x11, 0x22, 0x33, 0x44, 0x55, 0x66}));
}

TEST(SimMotorBoard, AnswersWithItsOwnIdOnItsOwnNode)
{
    ScopedRoot root;
    SimMotorBoard board;
    ASSERT_TRUE(board.link().isOpen());
    // The motor board sits on /dev/ttyACM1 with link id 5. Its reply comes back on link 5 and
    // leads with 5 where the I/O board's leads with 4.
    ProgramLink program(QStringLiteral("motor"), QStringLiteral("/dev/ttyACM1"), 5);
    ASSERT_TRUE(program.connected);
    RecordingRecipient replies;
    program.listen(&replies, {REPLY});
    ASSERT_TRUE(program.send(REQUEST, QByteArray()));
    ASSERT_TRUE(replies.waitFor(1));
    EXPECT_EQ(replies.received()[0].linkId, 5);
    EXPECT_EQ(replies.received()[0].payload, bytesOf({5, 0, 110, 0}));
}

TEST_F(SimBoardTest, TheBoardUndoesTheProgramsEscapeDoubling)
{
    std::mutex lock;
    std::vector<BoardPacket> seen;
    board.link().respond(0x031B, [&](const BoardPacket& packet) {
        std::lock_guard locker(lock);
        seen.push_back(packet);
    });
    // The program doubles every 0x1B on the wire. The board must hand the callback the payload as
    // sent, lone and paired escapes alike.
    ASSERT_TRUE(program.send(0x031B, bytesOf({0x1B, 0x1B, 0x42, 0x1B})));
    // Waiting for the reply to a later request gives the board time to read the first packet
    // before seen is checked.
    ASSERT_TRUE(program.send(REQUEST, QByteArray()));
    ASSERT_TRUE(replies.waitFor(1));
    std::lock_guard locker(lock);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].payload, (std::vector<unsigned char>{0x1B, 0x1B, 0x42, 0x1B}));
}

TEST_F(SimBoardTest, TheBoardDrainsABurstOfLcdBands)
{
    std::atomic<int> bands{0};
    board.link().respond(0x0392, [&](const BoardPacket& packet) {
        if (packet.payload.size() == 168)
            ++bands;
    });
    const QByteArray band(168, char(0x1B));  // the worst case: every byte doubled on the wire
    for (int i = 0; i < 100; ++i) {
        // Waits until the writer has room for a worst-case band, 2 × 168 doubled bytes plus a
        // margin, so no send is refused for lack of space.
        while (!program.port.writer.canEnqueue(2 * 168 + 10))
            std::this_thread::sleep_for(1ms);
        ASSERT_TRUE(program.send(0x0392, band)) << i;
    }
    QElapsedTimer timer;
    timer.start();
    // Polls for up to HANG_BOUND_MS for all 100 bands, none of which may be lost or raise a fault.
    while (bands < 100 && timer.elapsed() < HANG_BOUND_MS)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(bands.load(), 100);
    EXPECT_FALSE(FaultHandler::Instance()->has_faulted());
}

// Each switch against the 500 ms the program waits for a board-information reply. A reply the
// board holds back does not come within them; one it sends at once is waited for until it comes,
// which on a loaded machine can take longer.
struct SwitchCase {
    const char* name;
    BoardFaults faults;
    // Whether the reply arrives within 500 ms. When false and the board is not silent, the reply
    // must still arrive later.
    bool answeredIn500ms;
    QByteArray payload;
};

// Gives gtest the case name to print for the parameter.
void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.name; }

class BoardSwitches : public SimBoardTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(BoardSwitches, ShapeTheReply)
{
    board.link().setFaults(GetParam().faults);
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(program.send(REQUEST, QByteArray()));
    if (GetParam().answeredIn500ms) {
        ASSERT_TRUE(replies.waitFor(1));
        EXPECT_EQ(replies.received()[0].payload, GetParam().payload);
        // A split write cannot arrive before its pause: with splitAt 3 and 60 ms, at least 60 ms
        // must pass.
        EXPECT_GE(timer.elapsed(), GetParam().faults.splitAt > 0 ? GetParam().faults.splitPauseMs : 0);
    } else {
        EXPECT_FALSE(replies.waitFor(1, 500));
    }
    if (!GetParam().answeredIn500ms && !GetParam().faults.silent) {
        EXPECT_TRUE(replies.waitFor(1)) << "the late reply never came";
        EXPECT_EQ(replies.received()[0].payload, GetParam().payload);
        EXPECT_GE(timer.elapsed(), GetParam().faults.lateReplyMs);
    }
    // After a further 50 ms no second reply may have come, so no switch makes the board answer
    // twice.
    std::this_thread::sleep_for(50ms);
    EXPECT_LE(replies.count(), 1);
}

BoardFaults withSilence()
{
    BoardFaults faults;
    faults.silent = true;
    return faults;
}
BoardFaults withLateReply()
{
    BoardFaults faults;
    // 700 ms is beyond the 500 ms window, so the reply is late but still arrives.
    faults.lateReplyMs = 700;
    return faults;
}
BoardFaults withShortPayload()
{
    BoardFaults faults;
    // Only the first two payload bytes are sent, which the case expects as {4, 0}.
    faults.shortPayload = 2;
    return faults;
}
BoardFaults withGarbage()
{
    BoardFaults faults;
    // These bytes are written before the reply, and the program's link must still find the whole
    // reply after them.
    faults.garbage = bytesOf({0x00, 0xff, 0x81, 0x03, 0x55});
    return faults;
}
BoardFaults withSplitWrite()
{
    BoardFaults faults;
    faults.splitAt = 3;
    faults.splitPauseMs = 60;
    return faults;
}

INSTANTIATE_TEST_SUITE_P(
    Switches, BoardSwitches,
    ::testing::Values(SwitchCase{"none", BoardFaults{}, true, bytesOf({4, 0, 110, 0})},
                      SwitchCase{"silence", withSilence(), false, {}},
                      SwitchCase{"lateReply", withLateReply(), false, bytesOf({4, 0, 110, 0})},
                      SwitchCase{"shortPayload", withShortPayload(), true, bytesOf({4, 0})},
                      SwitchCase{"garbageFirst", withGarbage(), true, bytesOf({4, 0, 110, 0})},
                      SwitchCase{"splitWrite", withSplitWrite(), true, bytesOf({4, 0, 110, 0})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SimBoardTest, AClosedPortRaisesTheBoardsFaultOnceWithoutSpinning)
{
    board.link().closePort();
    EXPECT_TRUE(board.link().isClosed());
    // Waits until the fault has been logged before measuring CPU time.
    ASSERT_TRUE(waitUntil([&] { return log.lines().count(QStringLiteral("Fault Number: 409")) > 0; }));
    const double cpuBefore = newThreads.ms();
    std::this_thread::sleep_for(300ms);
    // Over 300 ms, the threads started since the fixture was built may use under 30 ms of CPU.
    // This shows the closed port is not polled in a busy loop, and the fault is logged just once.
    EXPECT_LT(newThreads.ms() - cpuBefore, 30.0);
    EXPECT_EQ(log.lines().count(QStringLiteral("Fault Number: 409")), 1);
    EXPECT_EQ(FaultHandler::Instance()->get_last_fault_code(), e_fault(409));
    // No reply comes over a closed port.
    EXPECT_FALSE(replies.waitFor(1, 100));
}

TEST(SimBoardNode, TheLinkIsRemovedWhenTheBoardGoes)
{
    ScopedRoot root;
    const QString node = PathRoot::map(QStringLiteral("/dev/ttyACM0"));
    {
        SimIoBoard board;
        EXPECT_TRUE(QFileInfo(node).isSymLink());
    }
    // Destroying the board removes its symlink node, leaving nothing at the path.
    EXPECT_FALSE(QFileInfo(node).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(node));
}

}  // namespace
