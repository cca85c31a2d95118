// The board information probe against the simulated I/O board.
#include "machine/MachineInfo.h"

#include "machine/devices/DeviceFixture.h"
#include "machine/link/LinkFixture.h"

#include "boards/SimIoBoard.h"
#include "support/LogCapture.h"
#include "support/ScopedRoot.h"
#include "support/StderrCapture.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>

namespace {

using Bytes6 = std::array<unsigned char, 6>;

// Probes the simulated I/O board with MachineInfo over a program link and checks which fields of
// the board-information reply get stored. The board's identity and its injected faults (a silent
// board, a payload cut to a given length, a late reply) decide what comes back. The device's
// `wait` is replaced either to count pauses or to hold one pause until the reply or its drop has
// been handled. A probe makes up to 50 pauses of 10 ms and prints how much of its 500 ms is left.
// `hardwareIdOf` copies the six id bytes so they can be compared in one check.
Bytes6 hardwareIdOf(const MachineInfo& info)
{
    Bytes6 id;
    std::copy(std::begin(info.hardwareId), std::end(info.hardwareId), id.begin());
    return id;
}

class MachineInfoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(program.connected);
        info.link = program.link.get();
        info.init();
    }
    // Changes one fault on top of those already set, instead of resetting the others.
    void setFaults(void (*change)(BoardFaults&))
    {
        BoardFaults faults = board.link().faults();
        change(faults);
        board.link().setFaults(faults);
    }

    ScopedRoot root;
    LogCapture log{LogLevel::TRACE};
    SimIoBoard board;
    MachineInfo info{QStringLiteral("sio")};
    // Declared after the device so the link's thread ends before the device goes.
    ProgramLink program{QStringLiteral("sio")};
    std::atomic<int> waits{0};
};

TEST_F(MachineInfoTest, AShortReplyLeavesTheExtendedFieldsAtTheirDefaults)
{
    ASSERT_TRUE(info.probe());
    EXPECT_EQ(info.boardId, 4);
    EXPECT_EQ(info.swVersion, 110);
    // Without the extended part, the word stays 0xFFFF, the block all zero and the id all 0xFF.
    EXPECT_EQ(info.extWord, 0xFFFF);
    EXPECT_EQ(std::count(std::begin(info.extBlock), std::end(info.extBlock), 0), 16);
    EXPECT_EQ(hardwareIdOf(info), (Bytes6{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST_F(MachineInfoTest, AnExtendedReplyStoresEveryField)
{
    BoardIdentity identity = board.identity();
    identity.extended = true;
    identity.swVersion = 9;
    identity.extWord = 0x1234;
    for (int i = 0; i < 16; ++i)
        identity.extBlock[i] = uint8_t(0xA0 + i);
    identity.hardwareId = {1, 2, 3, 4, 5, 6};
    board.setIdentity(identity);
    ASSERT_TRUE(info.probe());
    EXPECT_EQ(info.swVersion, 9);
    EXPECT_EQ(info.extWord, 0x1234);
    EXPECT_EQ(info.extBlock[0], 0xA0);
    EXPECT_EQ(info.extBlock[15], 0xAF);
    EXPECT_EQ(hardwareIdOf(info), (Bytes6{1, 2, 3, 4, 5, 6}));
}

TEST_F(MachineInfoTest, ACutExtendedReplyKeepsOnlyTheFieldsItHoldsWhole)
{
    BoardIdentity identity = board.identity();
    identity.extended = true;
    identity.extWord = 0x0102;
    identity.extBlock.fill(0x77);
    identity.hardwareId = {1, 2, 3, 4, 5, 6};
    board.setIdentity(identity);
    setFaults([](BoardFaults& f) { f.shortPayload = 10; });  // id, version, extWord, 4 block bytes
    ASSERT_TRUE(info.probe());
    EXPECT_EQ(info.boardId, 4);
    EXPECT_EQ(info.extWord, 0x0102);
    // Only four of the 16 block bytes came, so the block is not stored at all, and the id after it
    // keeps its default.
    EXPECT_EQ(std::count(std::begin(info.extBlock), std::end(info.extBlock), 0), 16);
    EXPECT_EQ(hardwareIdOf(info), (Bytes6{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_TRUE(log.contains(QStringLiteral("sio: short extended board information: length = 10")));
}

TEST_F(MachineInfoTest, AReplyWithoutIdAndVersionIsDroppedAndTheProbeFails)
{
    setFaults([](BoardFaults& f) { f.shortPayload = 2; });
    const QString dropped = QStringLiteral("sio: short packet dropped: type = 897, length = 2, needs 4");
    // The first pause lasts until the short reply has been handled; the others pass at once.
    info.wait = [&](int) {
        if (waits++ == 0)
            waitUntil([&] { return log.contains(dropped); });
    };
    EXPECT_FALSE(info.probe());
    EXPECT_TRUE(log.contains(dropped));
    // The dropped reply set nothing, so both fields keep 0.
    EXPECT_EQ(info.boardId, 0);
    EXPECT_EQ(info.swVersion, 0);
}

TEST_F(MachineInfoTest, NoReplyFailsAfterFiftyPausesWithNothingRemaining)
{
    setFaults([](BoardFaults& f) { f.silent = true; });
    info.wait = [&](int ms) {
        EXPECT_EQ(ms, 10);
        ++waits;
    };
    StderrCapture printed;
    // Opening the threshold lets the FAIL line be printed, and it is restored right after the
    // probe.
    LogCapture::setThreshold(LogLevel::ALL);
    const bool answered = info.probe();
    LogCapture::setThreshold(LogLevel::TRACE);
    EXPECT_FALSE(answered);
    EXPECT_EQ(waits.load(), 50);
    EXPECT_EQ(info.swVersion, 0);
    EXPECT_TRUE(printed.take().contains(": sio: FAIL (0 ms remaining)"));
}

TEST_F(MachineInfoTest, AReplyDuringTheFifthPauseLeaves450Milliseconds)
{
    setFaults([](BoardFaults& f) { f.lateReplyMs = 200; });
    // Four pauses pass at once, long before the late reply; the fifth lasts until it is stored.
    info.wait = [&](int) {
        if (++waits == 5)
            waitUntil([&] { return info.responded.load(); });
    };
    StderrCapture printed;
    LogCapture::setThreshold(LogLevel::ALL);
    const bool answered = info.probe();
    LogCapture::setThreshold(LogLevel::TRACE);
    EXPECT_TRUE(answered);
    EXPECT_EQ(waits.load(), 5);
    // Five pauses of 10 ms out of the 500 ms budget leave 500 − 50 = 450 ms.
    EXPECT_TRUE(printed.take().contains(": sio: success (450 ms remaining)"));
}

TEST_F(MachineInfoTest, ASecondProbeOfAnAnsweredBoardPausesOnce)
{
    ASSERT_TRUE(info.probe());
    setFaults([](BoardFaults& f) { f.silent = true; });
    info.wait = [&](int) { ++waits; };
    // The flag left set by the first reply makes the silent board count as answered after one
    // pause.
    EXPECT_TRUE(info.probe());
    EXPECT_EQ(waits.load(), 1);
}

TEST(MachineInfoVersionText, IsHundredthsWithTwoDigits)
{
    EXPECT_EQ(MachineInfo::versionText(9), QStringLiteral("0.09"));
    EXPECT_EQ(MachineInfo::versionText(110), QStringLiteral("1.10"));
    // 1005 hundredths is 10.05. The fraction always has two digits, as 9 gives 0.09.
    EXPECT_EQ(MachineInfo::versionText(1005), QStringLiteral("10.05"));
    EXPECT_EQ(MachineInfo::versionText(0), QStringLiteral("0.00"));
}

}  // namespace
