// The motor board's reports as the drive takes them: flags, faults, run end time, hold watch.
#include "machine/motor/motorjux/OxelMotor.h"
#include "machine/motor/motorjux/OxelMotorRecipient.h"

#include "machine/motor/MotorTestSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

class MotorReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Run-step events left over from earlier tests are drained, so the counts taken here start
        // from zero.
        takeRunStepEvents();
        drive.init();
    }
    void TearDown() override { takeRunStepEvents(); }

    // Packets go straight to the drive's recipient, as if they came from the board. This fixture
    // gives the drive no link.
    void deliver(const Packet& packet) { drive.recipient->receive(OxelMotor::LINK_ID, &packet); }
    // A seek report (948) carries status and position, and a run report (950) carries status,
    // parameter and remaining seconds. At two bytes per word they need 4 and 6 bytes, as the
    // short-packet test checks.
    void seek(int status, int position) { deliver(wordsPacket(948, {status, position})); }
    void run(int status, int param, int remaining) { deliver(wordsPacket(950, {status, param, remaining})); }
    void abortReport(int status) { deliver(wordsPacket(952, {status})); }
    // Puts the drive where a command of `code` is running.
    void running(Motor::MotorCommand code)
    {
        // This sets only the state a taken command would leave, so reports can be fed without
        // sending anything.
        drive.lastCommand.store(code);
        drive.busy.store(true);
        drive.failed.store(false);
    }

    LogCapture log{LogLevel::ALL};
    time_t clockNow = 1'700'000'000;
    // The drive reads time through this lambda, so a test moves the clock by changing clockNow.
    OxelMotor drive{QStringLiteral("motor"), [this] { return clockNow; }};
    FaultRecorder faults{drive};
};

TEST_F(MotorReportTest, SeekProgressReportsSetTheIndexFlagAndOnlyStatusOneEndsTheCommand)
{
    const struct {
        int status;
        bool indexedBefore;
        bool indexedAfter;
        bool complete;
    } cases[] = {
        {2, true, false, false}, {3, false, true, false}, {4, true, false, false}, {5, false, true, false},
        {6, true, true, false},  {6, false, false, false}, {7, false, false, false}, {1, false, false, true},
    };
    // Statuses 3 and 5 set the index flag and 2 and 4 clear it. Status 6 keeps whatever was there,
    // and none of them ends the command except status 1.
    for (const auto& c : cases) {
        running(Motor::CaptureIndex);
        drive.motorIndexed.store(c.indexedBefore);
        seek(c.status, 300);
        EXPECT_EQ(drive.motorIndexed.load(), c.indexedAfter) << c.status;
        EXPECT_EQ(drive.commandComplete(Motor::CaptureIndex), c.complete) << c.status;
    }
    // The 300 comes from the final status-1 report; status 7 is shown below to leave the position
    // alone.
    EXPECT_EQ(drive.position(), 300);
    EXPECT_TRUE(faults.faults().isEmpty());
}

TEST_F(MotorReportTest, SeekingCompleteSetsTheHoldReference)
{
    // Status 7 takes the reported position, 855, as the hold reference.
    seek(7, 855);
    EXPECT_EQ(drive.holdReference.load(), 855);
    EXPECT_EQ(drive.position(), 0);  // only completion stores the position
}

TEST_F(MotorReportTest, EachSeekFailureParameterRaisesItsFaultAndFailsTheCommand)
{
    const struct {
        int status;
        int parameter;
        int fault;
    } cases[] = {
        {0, 1, 603},  {10, 2, 253}, {11, 3, 254}, {0, 4, 255},  {0, 5, 256}, {0, 6, 257},
        {0, 7, 261},  {0, 8, 258},  {0, 9, 259},  {0, 24, 273}, {12, 30, 0}, {0, 0, 0},
        {0, 10, 0},   {0, 23, 0},
    };
    // Every report here fails the command whatever its parameter. The fault code follows the
    // parameter and not the status: 0, 10, 11 and 12 all fail. Parameters 0, 10, 23 and 30 fail
    // without raising a fault.
    for (const auto& c : cases) {
        faults.clear();
        running(Motor::GoToPosition);
        seek(c.status, c.parameter);
        EXPECT_FALSE(drive.busy.load()) << c.parameter;
        EXPECT_TRUE(drive.failed.load()) << c.parameter;
        EXPECT_FALSE(drive.commandComplete(Motor::GoToPosition)) << c.parameter;
        const QList<QPair<int, QString>> raised = faults.faults();
        if (c.fault == 0) {
            EXPECT_TRUE(raised.isEmpty()) << c.parameter;
            continue;
        }
        ASSERT_EQ(raised.size(), 1) << c.parameter;
        EXPECT_EQ(raised[0].first, c.fault);
        // The fault text names the recipient's processSeekStatus as its source.
        EXPECT_TRUE(raised[0].second.contains(QLatin1String("OxelMotorRecipient.cpp:processSeekStatus")))
            << raised[0].second.toStdString();
    }
}

TEST_F(MotorReportTest, RunStepStartSetsTheEndTimeFromTheRemainingTimeAndPostsOneEvent)
{
    running(Motor::RunProfile);
    drive.motorIndexed.store(true);
    // Status 2 starts a step. The end time becomes clockNow + 340, one run-step event is posted,
    // and the index flag is cleared.
    run(2, 0, 340);
    EXPECT_EQ(takeRunStepEvents(), 1);
    EXPECT_EQ(drive.runEndTime.load(), clockNow + 340);
    EXPECT_EQ(drive.runTimeRemaining(), 340);
    EXPECT_FALSE(drive.motorIndexed.load());
    // The remaining time is the end time minus the clock, floored at 0. After +100 it is 340 - 100
    // = 240. After +1000 it would be -760, so it reads 0. After -1050 the net shift is +50, so it
    // reads 290.
    clockNow += 100;
    EXPECT_EQ(drive.runTimeRemaining(), 240);
    clockNow += 1000;  // past the end: never negative
    EXPECT_EQ(drive.runTimeRemaining(), 0);
    clockNow -= 1050;  // the wall clock set back moves the countdown
    EXPECT_EQ(drive.runTimeRemaining(), 290);

    drive.motorIndexed.store(true);
    // Status 3 clears the index flag but posts no event and does not end the run.
    run(3, 0, 0);
    EXPECT_FALSE(drive.motorIndexed.load());
    EXPECT_EQ(takeRunStepEvents(), 0);
    EXPECT_FALSE(drive.commandComplete(Motor::RunProfile));

    // A speed report (951) sets the speed from its first word, here 11000.
    deliver(wordsPacket(951, {11000, 7}));
    EXPECT_EQ(drive.speed(), 11000);
    drive.motorIndexed.store(true);
    // Status 1 ends the run: speed drops to 0 and the index flag is cleared. The end time is
    // pulled back to now, so 0 remains, and no event is posted.
    run(1, 0, 0);
    EXPECT_TRUE(drive.commandComplete(Motor::RunProfile));
    EXPECT_EQ(drive.speed(), 0);
    EXPECT_FALSE(drive.motorIndexed.load());
    EXPECT_EQ(drive.runTimeRemaining(), 0);
    EXPECT_EQ(drive.runEndTime.load(), clockNow);
    EXPECT_EQ(takeRunStepEvents(), 0);
}

TEST_F(MotorReportTest, EachRunFailureParameterRaisesItsFaultAndMarksPhysicalFailures)
{
    const struct {
        int status;
        int parameter;
        int fault;
        bool runFailure;
    } cases[] = {
        {0, 1, 603, true},   {4, 2, 250, false},  {0, 3, 251, false},  {0, 4, 252, false},
        {0, 5, 270, true},   {0, 6, 262, true},   {0, 7, 269, true},   {0, 8, 223, false},
        {0, 20, 266, true},  {0, 21, 267, true},  {0, 22, 271, true},  {0, 23, 272, true},
        {0, 24, 273, true},  {0, 0, 0, false},    {0, 9, 0, false},    {0, 19, 0, false},
        {0, 25, 0, false},
    };
    // Every failure stops the drive: it goes idle and failed, unindexed, at speed 0, with no time
    // left even though the end was 500 s away. runFailure is set only for parameters 1, 5 to 7 and
    // 20 to 24. The others that raise a fault leave it off, and so do the ones that raise none.
    for (const auto& c : cases) {
        faults.clear();
        running(Motor::RunProfile);
        drive.runFailure.store(false);
        drive.lastSpeed.store(5000);
        drive.motorIndexed.store(true);
        drive.runEndTime.store(clockNow + 500);
        run(c.status, c.parameter, 99);
        EXPECT_FALSE(drive.busy.load()) << c.parameter;
        EXPECT_TRUE(drive.failed.load()) << c.parameter;
        EXPECT_FALSE(drive.motorIndexed.load()) << c.parameter;
        EXPECT_EQ(drive.speed(), 0) << c.parameter;
        EXPECT_EQ(drive.runTimeRemaining(), 0) << c.parameter;
        EXPECT_EQ(drive.runFailure.load(), c.runFailure) << c.parameter;
        // The board reports a failed speed check as a run failure; the drive's own flag stays off.
        EXPECT_FALSE(drive.speedCheckError()) << c.parameter;
        const QList<QPair<int, QString>> raised = faults.faults();
        if (c.fault == 0) {
            EXPECT_TRUE(raised.isEmpty()) << c.parameter;
            continue;
        }
        ASSERT_EQ(raised.size(), 1) << c.parameter;
        EXPECT_EQ(raised[0].first, c.fault);
        EXPECT_TRUE(raised[0].second.contains(QLatin1String("OxelMotorRecipient.cpp:processRunStatus")));
    }
    // No failing run report posts a run-step event.
    EXPECT_EQ(takeRunStepEvents(), 0);
}

TEST_F(MotorReportTest, AbortEndsAtStatusOneAndAFailedAbortRaisesNothing)
{
    running(Motor::Abort);
    drive.lastSpeed.store(3000);
    // Statuses 2 and 3 leave the abort running. Status 1 completes it and zeroes the speed.
    abortReport(2);
    abortReport(3);
    EXPECT_TRUE(drive.busy.load());
    abortReport(1);
    EXPECT_TRUE(drive.commandComplete(Motor::Abort));
    EXPECT_EQ(drive.speed(), 0);

    running(Motor::Abort);
    drive.motorIndexed.store(true);
    // Status 4 fails the abort: the drive goes idle and failed with its index flag cleared, but no
    // fault is raised.
    abortReport(4);
    EXPECT_FALSE(drive.busy.load());
    EXPECT_TRUE(drive.failed.load());
    EXPECT_FALSE(drive.motorIndexed.load());
    EXPECT_FALSE(drive.commandComplete(Motor::Abort));
    EXPECT_TRUE(faults.faults().isEmpty());
}

TEST_F(MotorReportTest, StatusReplySetsPositionAndIndexFlagAndEndsTheQuery)
{
    running(Motor::GetPosition);
    drive.motorIndexed.store(true);
    // The reply's words are position and flags. Flags 0x000A leave the index flag clear, and
    // 0x0005 below sets it.
    deliver(wordsPacket(953, {1500, 0x000A}));
    EXPECT_TRUE(drive.commandComplete(Motor::GetPosition));
    EXPECT_EQ(drive.position(), 1500);
    EXPECT_FALSE(drive.motorIndexed.load());

    running(Motor::GetPosition);
    deliver(wordsPacket(953, {7, 0x0005}));
    EXPECT_TRUE(drive.motorIndexed.load());
    EXPECT_EQ(drive.position(), 7);
}

TEST_F(MotorReportTest, HoldWatchFoldsTheDeviationIntoOneRevolutionAndKeepsTheExtremes)
{
    const struct {
        int reference;
        int position;
        int maxAfter;
        int minAfter;
    } cases[] = {
        {2040, 5, 13, 0},   {0, 1024, 1024, 0}, {1024, 0, 1024, 0}, {100, 100, 0, 0},
        {100, 97, 0, -3},   {100, 103, 3, 0},   {5, 2040, 0, -13},  {0, 1025, 0, -1023},
    };
    // The deviation is folded into -1023..1024 around the reference. With reference 2040 and
    // position 5, 5 - 2040 = -2035, plus 2048 gives 13. With reference 5 and position 2040 it is
    // 2035 - 2048 = -13. Position 1025 against 0 becomes -1023, while a deviation of -1024 folds
    // to 1024. The extremes start at 0, so max never goes below 0 and min never goes above 0.
    // Status 8 keeps the seek running and unfailed.
    for (const auto& c : cases) {
        drive.maxHoldExcursion.store(0);
        drive.minHoldExcursion.store(0);
        drive.holdReference.store(c.reference);
        running(Motor::GoToPosition);
        seek(8, c.position);
        EXPECT_EQ(drive.maxHoldExcursion.load(), c.maxAfter) << c.reference << " " << c.position;
        EXPECT_EQ(drive.minHoldExcursion.load(), c.minAfter) << c.reference << " " << c.position;
        EXPECT_TRUE(drive.busy.load());
        EXPECT_FALSE(drive.failed.load());
    }
    // Only a new extreme is logged, at WARN.
    drive.holdReference.store(100);
    drive.maxHoldExcursion.store(0);
    drive.minHoldExcursion.store(0);
    const qsizetype before = log.lines().size();
    // Status 9 is watched the same way. At 97, -3 is a new minimum and is logged. At 98, -2 is
    // not. At 96, -4 is new, so two lines appear.
    seek(9, 97);
    seek(9, 98);
    seek(9, 96);
    const QStringList lines =
        log.lines().mid(before).filter(QStringLiteral("Rotor Movement Detected maxHoldExcursion = "));
    EXPECT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.filter(QStringLiteral("= -3")).size(), 1);
    EXPECT_EQ(lines.filter(QStringLiteral("= -2")).size(), 0);
    EXPECT_EQ(lines.filter(QStringLiteral("= -4")).size(), 1);
    EXPECT_TRUE(faults.faults().isEmpty());
}

TEST_F(MotorReportTest, AReportShorterThanItsRecordIsLoggedAndIgnored)
{
    const struct {
        Packet packet;
        int needs;
    } cases[] = {
        {wordsPacket(948, {1}), 4},        {wordsPacket(950, {2, 0}), 6}, {wordsPacket(950, {0}), 6},
        {wordsPacket(951, {}), 2},         {wordsPacket(952, {}), 2},     {wordsPacket(953, {1500}), 4},
    };
    // The needed length is the record's word count times two: 948 needs 4, 950 needs 6, 951 and
    // 952 need 2, and 953 needs 4.
    running(Motor::RunProfile);
    drive.lastSpeed.store(4000);
    drive.motorIndexed.store(true);
    for (auto c : cases) {
        // Non-zero data is planted just past the declared length, so any read beyond it could
        // change the drive's state.
        c.packet.payload[c.packet.length] = 1;  // a stale byte past the end must not be read
        c.packet.payload[c.packet.length + 1] = 0;
        deliver(c.packet);
        const QString line = QStringLiteral("motor: short packet dropped: type = %1, length = %2, needs %3")
                                 .arg(c.packet.type)
                                 .arg(c.packet.length)
                                 .arg(c.needs);
        EXPECT_TRUE(log.contains(line)) << line.toStdString();
    }
    // After all six short packets the drive is exactly as running() left it.
    EXPECT_TRUE(drive.busy.load());
    EXPECT_FALSE(drive.failed.load());
    EXPECT_TRUE(drive.motorIndexed.load());
    EXPECT_EQ(drive.speed(), 4000);
    EXPECT_EQ(drive.position(), 0);
    EXPECT_EQ(takeRunStepEvents(), 0);
    EXPECT_TRUE(faults.faults().isEmpty());
}

}  // namespace
