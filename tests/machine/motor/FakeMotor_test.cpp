// The drive against the in-program simulated board, whole sequences in test time.
#include "machine/motor/motorjux/FakeMotor.h"
#include "machine/motor/motorjux/OxelMotorRecipient.h"

#include "machine/motor/MotorTestSupport.h"

#include <QTimerEvent>

#include <gtest/gtest.h>

#include <map>

namespace {

// The simulator with timers of test time: the test moves the time on and due timers fire.
class TestTimeFakeMotor : public OxelMotor::FakeMotor {
public:
    using FakeMotor::FakeMotor;

    // Moves the time on by `milliseconds`, firing every timer that falls due on the way.
    void advance(int64_t milliseconds)
    {
        const int64_t until = nowMs + milliseconds;
        for (;;) {
            auto next = std::min_element(m_due.begin(), m_due.end(),
                                         [](const auto& a, const auto& b) { return a.second < b.second; });
            if (next == m_due.end() || next->second > until)
                break;
            nowMs = next->second;
            QTimerEvent event(next->first);
            timerEvent(&event);
        }
        nowMs = until;
    }
    int runningTimers() const { return int(m_due.size()); }
    // A timer event for an id the simulator never started.
    void strayTimerEvent(int id)
    {
        m_due[id] = nowMs;
        QTimerEvent event(id);
        timerEvent(&event);
    }

    int64_t nowMs = 0;

protected:
    int startSingleShot(int milliseconds) override
    {
        m_due[++m_lastId] = nowMs + milliseconds;
        return m_lastId;
    }
    void stopTimer(int id) override { m_due.erase(id); }

private:
    std::map<int, int64_t> m_due;
    int m_lastId = 0;
};

class FakeMotorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        takeRunStepEvents();
        testNowMs = &fake.nowMs;
        drive.init();
        drive.simulator = &fake;
    }
    void TearDown() override
    {
        takeRunStepEvents();
        testNowMs = nullptr;
    }

    // Advances test time in ticks of the service loop until the command completes.
    bool completes(Motor::MotorCommand code, int64_t limitMs)
    {
        for (int64_t waited = 0; waited <= limitMs; waited += 50) {
            if (drive.commandComplete(code))
                return true;
            fake.advance(50);
        }
        return false;
    }

    static constexpr time_t START = 1'700'000'000;
    // The drive's clock reads the fake's test time once the fake exists, and before then and
    // after it is gone the start time: the drive is built before and destroyed after the fake.
    const int64_t* testNowMs = nullptr;
    OxelMotor drive{QStringLiteral("motor"), [this] { return START + time_t(testNowMs ? *testNowMs / 1000 : 0); }};
    TestTimeFakeMotor fake{&drive};
    FaultRecorder faults{drive};
};

TEST_F(FakeMotorTest, CentrifugeProfileRunsToTheEndWithACountdownAndAnEventPerStepStart)
{
    ASSERT_TRUE(drive.command(Motor::CaptureIndex, 0, 0));
    ASSERT_TRUE(completes(Motor::CaptureIndex, 3100));
    EXPECT_TRUE(drive.motorIndexed.load());
    EXPECT_EQ(drive.position(), 1);

    const int64_t start = fake.nowMs;
    ASSERT_TRUE(drive.command(Motor::RunProfile, 0, 0));
    fake.advance(1);
    EXPECT_EQ(takeRunStepEvents(), 1);
    EXPECT_EQ(drive.runTimeRemaining(), 340);
    EXPECT_FALSE(drive.motorIndexed.load());
    fake.advance(100'000);  // in the spin step
    EXPECT_EQ(takeRunStepEvents(), 1);
    EXPECT_EQ(drive.runTimeRemaining(), 240);
    EXPECT_FALSE(drive.commandComplete(Motor::RunProfile));
    ASSERT_TRUE(completes(Motor::RunProfile, 300'000));
    // The stop step's start is a third step start.
    EXPECT_EQ(takeRunStepEvents(), 1);
    EXPECT_EQ(fake.nowMs - start, 340'201);  // 1 + 9100 + 15000 + 11000 + 285000 + 20000 + 100
    EXPECT_EQ(drive.runTimeRemaining(), 0);
    EXPECT_FALSE(drive.motorIndexed.load());
    EXPECT_FALSE(drive.speedCheckError());
    EXPECT_FALSE(fake.model().spinning());

    // After a run the rotor must be indexed again before it can be positioned.
    EXPECT_FALSE(drive.command(Motor::GoToPosition, 855, 20));
    EXPECT_TRUE(faults.faults().isEmpty());
}

TEST_F(FakeMotorTest, PositionIsReachedThenHeldAndReadBack)
{
    ASSERT_TRUE(drive.command(Motor::CaptureIndex, 0, 0));
    ASSERT_TRUE(completes(Motor::CaptureIndex, 3100));
    ASSERT_TRUE(drive.command(Motor::GoToPosition, 855 + 2048, 20));
    ASSERT_TRUE(completes(Motor::GoToPosition, 2 * (854 + 250) + 50));
    EXPECT_EQ(drive.position(), 855);
    EXPECT_EQ(drive.holdReference.load(), 855);
    EXPECT_TRUE(fake.model().holding());
    fake.advance(20'000);
    EXPECT_FALSE(fake.model().holding());
    EXPECT_EQ(drive.maxHoldExcursion.load(), 0);
    EXPECT_EQ(drive.minHoldExcursion.load(), 0);

    ASSERT_TRUE(drive.command(Motor::GetPosition, 0, 0));
    EXPECT_FALSE(drive.commandComplete(Motor::GetPosition));
    ASSERT_TRUE(completes(Motor::GetPosition, 100));
    EXPECT_EQ(drive.position(), 855);
    EXPECT_TRUE(drive.motorIndexed.load());
}

TEST_F(FakeMotorTest, AnInvalidSequenceFailsTheRunWithFault252)
{
    ASSERT_TRUE(drive.command(Motor::CaptureIndex, 0, 0));
    ASSERT_TRUE(completes(Motor::CaptureIndex, 3100));
    ASSERT_TRUE(drive.command(Motor::RunSpeedCal, 12101, 60));
    EXPECT_FALSE(drive.busy.load());
    EXPECT_TRUE(drive.failed.load());
    EXPECT_FALSE(drive.commandComplete(Motor::RunSpeedCal));
    EXPECT_EQ(faults.codes(), QList<int>{252});
    EXPECT_EQ(fake.runningTimers(), 0);
}

TEST_F(FakeMotorTest, AbortCompletesButLeavesTheRunTimerGoing)
{
    ASSERT_TRUE(drive.command(Motor::CaptureIndex, 0, 0));
    ASSERT_TRUE(completes(Motor::CaptureIndex, 3100));
    ASSERT_TRUE(drive.command(Motor::RunSpeedCheck, 0, 0));
    fake.advance(1000);
    ASSERT_TRUE(drive.command(Motor::Abort, 0, 0));
    ASSERT_TRUE(completes(Motor::Abort, 3000));
    EXPECT_FALSE(fake.model().spinning());
    EXPECT_EQ(fake.runningTimers(), 1);  // the run goes on reporting
    takeRunStepEvents();
    fake.advance(60'000);
    EXPECT_EQ(takeRunStepEvents(), 1);  // the stop step
    EXPECT_EQ(fake.runningTimers(), 0);
}

TEST_F(FakeMotorTest, ATimerEventOfAnUnknownIdOnlyStopsThatTimer)
{
    fake.strayTimerEvent(999);
    EXPECT_EQ(fake.runningTimers(), 0);
    EXPECT_EQ(fake.model().position(), MotorBoardModel::START_POSITION);
}

}  // namespace
