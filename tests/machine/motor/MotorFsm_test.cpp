// The motion chip drive's mode machine against the simulated chip: start-up, index, moves,
// runs, aborts and every fault of the machine, all in test time.
#include "machine/motor/motorpmd/MotorController.h"
#include "machine/motor/motorpmd/PmdCommands.h"
#include "machine/motor/motorpmd/PmdSio.h"

#include "MotorTestSupport.h"
#include "PmdTestConfig.h"
#include "boards/SimMotionChip.h"
#include "camera/SimGpioTree.h"
#include "support/HangBound.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

constexpr double START_SECONDS = 1000;

// A drive and the simulated chip on one clock that the test moves 50 ms a slice; after every
// tick the test waits for the link to finish what the tick posted, so runs are repeatable. The
// link's own waits run on a clock that moves only while the chip has nothing left to answer.
class MotorFsmTest : public ::testing::Test {
protected:
    // Events the drive posted after the test's last look are freed, not left in the global queue.
    ~MotorFsmTest() override
    {
        faults.reset();
        drive.reset();
        takeRunStepEvents();
    }

    // Starts chip and drive with `elements` as the configuration; false when INIT did not end.
    bool start(const QByteArray& elements = QByteArray(), const SimChipFaults& chipFaults = {})
    {
        configured = std::make_unique<PmdTestConfig>(elements);
        SimGpioTree::create();
        chip = std::make_unique<SimMotionChip>([this] { return seconds.load() - START_SECONDS; });
        chip->setFaults(chipFaults);
        chip->setObserver({[this](int counts) { reachedCounts.store(counts); }, [this] { ++spins; }});
        drive = std::make_unique<MotorController>([this] { return seconds.load(); },
                                                  chipLinkClock([this] { return !linkTimeHeld.load() && chip->isIdle(); }));
        faults = std::make_unique<FaultRecorder>(*drive);
        drive->setConfig(&configured->config);
        takeRunStepEvents();
        EXPECT_TRUE(chip->isOpen());
        EXPECT_TRUE(drive->init());
        return runUntilIdle(30);
    }
    // One tick of the machine: five slices of the service loop.
    void tick()
    {
        tickWithoutWaiting();
        ASSERT_TRUE(drive->sio->await(HANG_BOUND_MS));
        ASSERT_TRUE(chipSettled(*chip));
    }
    // A tick that leaves the link where it is, as the service loop does.
    void tickWithoutWaiting()
    {
        for (int slice = 0; slice < 5; ++slice) {
            seconds.store(seconds.load() + 0.05);
            drive->motorSlice_20Hz();
        }
    }
    void ticks(int count)
    {
        for (int i = 0; i < count; ++i)
            tick();
    }
    // Ticks until the drive is no longer busy, at most `limit` seconds of test time.
    bool runUntilIdle(double limit)
    {
        const double end = seconds.load() + limit;
        while (drive->busy.load() && seconds.load() < end)
            tick();
        return !drive->busy.load();
    }
    // Starts a command and runs it to its end; true when it completed without failure.
    bool perform(Motor::MotorCommand command, int a = 0, int b = 0, double limit = 60)
    {
        EXPECT_TRUE(drive->command(command, a, b)) << command;
        EXPECT_TRUE(runUntilIdle(limit)) << command;
        return drive->commandComplete(command);
    }
    // Start-up and index, ready to run.
    void startIndexed(const QByteArray& elements = QByteArray())
    {
        ASSERT_TRUE(start(elements));
        ASSERT_TRUE(perform(Motor::CaptureIndex));
    }
    bool logHas(const char* text) const { return !log.lines().filter(QLatin1String(text)).isEmpty(); }
    void setChipFaults(const SimChipFaults& chipFaults) { chip->setFaults(chipFaults); }
    static SimChipFaults errorOn(int opcode)
    {
        SimChipFaults f;
        f.errorOpcode = opcode;
        return f;
    }

    LogCapture log;
    std::atomic<double> seconds{START_SECONDS};
    // Stops the link's clock: a reply it waits for is then awaited for ever.
    std::atomic<bool> linkTimeHeld{false};
    std::atomic<int> reachedCounts{-1};
    std::atomic<int> spins{0};
    std::unique_ptr<PmdTestConfig> configured;
    std::unique_ptr<SimMotionChip> chip;
    std::unique_ptr<MotorController> drive;
    std::unique_ptr<FaultRecorder> faults;
};

}  // namespace

TEST_F(MotorFsmTest, StartUpInitialisesAndEnablesAndOnlyIndexingIsAccepted)
{
    ASSERT_TRUE(start());
    EXPECT_TRUE(drive->pmdInit.load());
    EXPECT_TRUE(drive->isEnabled());
    EXPECT_FALSE(drive->motorIndexed.load());
    EXPECT_FALSE(drive->failed.load());
    EXPECT_TRUE(drive->commandComplete(Motor::Reinitialize));
    EXPECT_TRUE(chip->isOutputOn());
    for (const auto command : {Motor::GoToPosition, Motor::RunProfile, Motor::RunSpeedCheck, Motor::GetPosition,
                               Motor::RunSpeedCal}) {
        EXPECT_FALSE(drive->command(command, 100, 10)) << command;
        EXPECT_FALSE(drive->busy.load());
    }
    EXPECT_TRUE(drive->command(Motor::CaptureIndex, 0, 0));
    tick();
    // Refused while busy; the running mode goes on.
    EXPECT_FALSE(drive->command(Motor::CaptureIndex, 0, 0));
    EXPECT_FALSE(drive->command(Motor::Disable, 0, 0));
    tick();
    EXPECT_EQ(drive->mcstate.mode, int(MCState::INDEX));
    EXPECT_EQ(drive->mcstate.nextStep, 1);
    EXPECT_FALSE(drive->commandComplete(Motor::Disable));
    EXPECT_TRUE(runUntilIdle(30));
    EXPECT_TRUE(drive->motorIndexed.load());
    EXPECT_TRUE(faults->codes().isEmpty());
}

TEST_F(MotorFsmTest, IndexMakesTheMarkPositionZeroAndMovesGoForward)
{
    ASSERT_TRUE(start());
    const double before = seconds.load();
    ASSERT_TRUE(perform(Motor::CaptureIndex));
    EXPECT_LT(seconds.load() - before, 12);  // two revolutions at 30 RPM, with the ramps
    EXPECT_TRUE(drive->motorIndexed.load());
    // The chip stood at 4096 after two revolutions from 0 and captured the mark (at 700) at 2748.
    EXPECT_EQ(drive->position(), (4096 - 2748) % 2048);
    EXPECT_EQ(chip->position(), drive->position());

    const struct {
        int desired;
        int travel;
    } moves[] = {{0, 2048 - 1348}, {0x800 | 300, 300}, {300, 2048}, {299, 2047}};
    for (const auto& m : moves) {
        SCOPED_TRACE(m.desired);
        const int from = chip->position();
        ASSERT_TRUE(perform(Motor::GoToPosition, m.desired, 5));
        EXPECT_EQ(drive->position(), m.desired & 0x7FF);
        EXPECT_EQ(chip->position() - from, m.travel);
        EXPECT_EQ(reachedCounts.load(), m.desired & 0x7FF);  // counted from the mark
    }
    ASSERT_TRUE(perform(Motor::GetPosition));
    EXPECT_EQ(drive->position(), 299);
    EXPECT_TRUE(faults->codes().isEmpty());
}

TEST_F(MotorFsmTest, StalledMovesFailDisableTheMotorAndRaiseTheirFault)
{
    const struct {
        Motor::MotorCommand command;
        int fault;
    } cases[] = {{Motor::GoToPosition, 218}, {Motor::CaptureIndex, 217}};
    startIndexed();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        faults->clear();
        ASSERT_TRUE(drive->isEnabled() || perform(Motor::Enable));
        SimChipFaults stall;
        stall.stall = true;
        setChipFaults(stall);
        const double before = seconds.load();
        EXPECT_FALSE(perform(c.command, 1000));
        // Travel at 30 RPM plus 3 s, then DISABLE.
        EXPECT_GT(seconds.load() - before, 3);
        EXPECT_LT(seconds.load() - before, 12);
        EXPECT_TRUE(drive->failed.load());
        EXPECT_FALSE(drive->busy.load());
        EXPECT_TRUE(drive->isDisabled());
        EXPECT_FALSE(chip->isOutputOn());
        EXPECT_FALSE(drive->abortRequested.load());
        EXPECT_EQ(faults->codes(), QList<int>{c.fault});
        EXPECT_TRUE(logHas("motor stalled"));
        setChipFaults({});
    }
    // Disabled: a move is refused until Enable.
    EXPECT_FALSE(drive->command(Motor::GoToPosition, 5, 0));
}

TEST_F(MotorFsmTest, IndexWithoutACaptureFailsWith217AndLeavesTheDriveUnindexed)
{
    SimChipFaults lost;
    lost.indexLost = true;
    ASSERT_TRUE(start());
    // First a chip that never captured (it holds 0), then one that holds the mark of the index
    // that ended the first pass.
    for (const bool indexedBefore : {false, true}) {
        SCOPED_TRACE(indexedBefore);
        faults->clear();
        setChipFaults(lost);
        EXPECT_FALSE(perform(Motor::CaptureIndex));
        EXPECT_TRUE(drive->failed.load());
        EXPECT_FALSE(drive->motorIndexed.load());
        EXPECT_EQ(faults->codes(), QList<int>{217});
        EXPECT_TRUE(logHas("index not captured"));
        EXPECT_TRUE(drive->isEnabled());
        EXPECT_FALSE(drive->command(Motor::GoToPosition, 0, 0));

        // Once the mark is seen again the index holds: position 0 is the mark.
        setChipFaults({});
        faults->clear();
        ASSERT_TRUE(perform(Motor::CaptureIndex));
        ASSERT_TRUE(perform(Motor::GoToPosition, 100, 5));
        EXPECT_EQ(reachedCounts.load(), 100);
        EXPECT_TRUE(faults->codes().isEmpty());
    }
}

TEST_F(MotorFsmTest, WholeCentrifugeProfileWithTheDefaultConfiguration)
{
    startIndexed();
    ASSERT_TRUE(drive->command(Motor::RunProfile, 1, 0));
    const double begin = seconds.load();
    QList<int> remaining;
    while (drive->busy.load() && seconds.load() < begin + 400) {
        tick();
        if (takeRunStepEvents() == 1)
            remaining.append(drive->runTimeRemaining());
    }
    EXPECT_FALSE(drive->busy.load());
    EXPECT_FALSE(drive->failed.load());
    EXPECT_TRUE(drive->commandComplete(Motor::RunProfile));
    EXPECT_EQ(remaining, (QList<int>{342, 317, 9}));
    // Mix and spin with their ramps and the stop: 9.8 + 15 + 21.5 + 285 + 10.8 s, plus polls.
    EXPECT_GT(seconds.load() - begin, 342);
    EXPECT_LT(seconds.load() - begin, 350);
    EXPECT_TRUE(drive->isEnabled());
    EXPECT_EQ(drive->runTimeRemaining(), 0);
    EXPECT_FALSE(drive->speedCheckError());
    EXPECT_NEAR(drive->speed(), 11000, 2);  // the last speed measured at speed
    EXPECT_EQ(spins.load(), 1);
    EXPECT_TRUE(faults->codes().isEmpty());
}

TEST_F(MotorFsmTest, SpeedCheckJudgesTheSpeedWhenTheWindowIsLongEnough)
{
    const struct {
        double offsetRpm;
        int result;
    } cases[] = {{0, MotorSpeedCheck::OK}, {150, MotorSpeedCheck::OVERSPEED}, {-150, MotorSpeedCheck::UNDERSPEED}};
    startIndexed("<motor.speedCheck.holdTime value=\"60\"/>\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offsetRpm);
        SimChipFaults offset;
        offset.speedOffsetRpm = c.offsetRpm;
        setChipFaults(offset);
        const double before = seconds.load();
        ASSERT_TRUE(perform(Motor::RunSpeedCheck, 0, 0, 120));
        EXPECT_GT(seconds.load() - before, 9.77 + 60);
        EXPECT_EQ(drive->speedCheckResult.load(), c.result);
        EXPECT_EQ(drive->speedCheckError(), c.result != MotorSpeedCheck::OK);
        EXPECT_TRUE(drive->isEnabled());
        EXPECT_EQ(chip->rpm(), 0);
    }
    EXPECT_EQ(takeRunStepEvents(), 0);
    EXPECT_TRUE(faults->codes().isEmpty());
}

TEST_F(MotorFsmTest, DefaultSpeedCheckWindowIsTooShortForAVerdict)
{
    startIndexed();
    SimChipFaults offset;
    offset.speedOffsetRpm = 300;
    setChipFaults(offset);
    ASSERT_TRUE(perform(Motor::RunSpeedCheck, 0, 0, 120));
    // 20 s of judging cannot hold the two 15 s pauses of the confirmation.
    EXPECT_FALSE(drive->speedCheckError());
    const int result = drive->speedCheckResult.load();
    EXPECT_TRUE(result == MotorSpeedCheck::WAITING || result == MotorSpeedCheck::QUESTIONABLE_OVER) << result;
    EXPECT_NEAR(drive->speedCheck.latestSpeed(), 5300, 5);
}

TEST_F(MotorFsmTest, CheckDelayNotShorterThanTheHoldLeavesTheCheckUnjudged)
{
    startIndexed("<motor.speedCheck.checkDelay value=\"30\"/>\n");
    ASSERT_TRUE(perform(Motor::RunSpeedCheck, 0, 0, 120));
    EXPECT_EQ(drive->speedCheckResult.load(), int(MotorSpeedCheck::UNCHECKED));
    EXPECT_FALSE(drive->speedCheckError());
}

TEST_F(MotorFsmTest, SpeedCalRunsTheRampPlus30SecondsOrItsTimeAndClampsTo1800)
{
    startIndexed();
    const double before = seconds.load();
    ASSERT_TRUE(perform(Motor::RunSpeedCal, 6000, 10, 120));
    const double ramp = 6000 / 511.6;
    EXPECT_GT(seconds.load() - before, ramp + 30 + 6000 / 1023.2);
    EXPECT_LT(seconds.load() - before, ramp + 30 + 6000 / 1023.2 + 4);
    EXPECT_EQ(drive->speedCheckResult.load(), int(MotorSpeedCheck::UNCHECKED));  // never judged
    ASSERT_TRUE(drive->command(Motor::RunSpeedCal, 3000, 2400));
    EXPECT_FLOAT_EQ(drive->calTime, 1800);
    EXPECT_FLOAT_EQ(drive->calSpeed, 3000);
    ASSERT_TRUE(drive->command(Motor::Abort, 0, 0));
    EXPECT_TRUE(runUntilIdle(60));
}

TEST_F(MotorFsmTest, AbortDuringTheSpinStopsTheRotorAndEndsDisabled)
{
    startIndexed();
    ASSERT_TRUE(drive->command(Motor::RunProfile, 0, 0));
    int events = 0;
    while (drive->mcstate.step < 6) {
        tick();
        events += takeRunStepEvents();
    }
    ticks(60);  // 15 s into the spin ramp
    EXPECT_GT(chip->rpm(), 5000);
    EXPECT_TRUE(drive->command(Motor::Abort, 0, 0));
    EXPECT_TRUE(drive->busy.load());
    tick();
    EXPECT_EQ(drive->mcstate.mode, int(MCState::DECEL));
    EXPECT_TRUE(runUntilIdle(30));
    EXPECT_FALSE(drive->failed.load());
    EXPECT_TRUE(drive->isDisabled());
    EXPECT_FALSE(chip->isOutputOn());
    EXPECT_EQ(chip->rpm(), 0);
    EXPECT_EQ(events + takeRunStepEvents(), 2);  // mix and spin ramps, no stop ramp of the profile
    EXPECT_TRUE(faults->codes().isEmpty());
    EXPECT_FALSE(drive->command(Motor::RunProfile, 0, 0));
    EXPECT_TRUE(perform(Motor::Enable));
    EXPECT_TRUE(drive->isEnabled());
}

// A rotor that stands still without the chip reporting the motion complete ends the stop's wait
// once its position has stayed within 1 count for 2 s: a rotor rocking by one count stands, one
// rocking by two counts keeps the wait going for as long as it rocks.
TEST_F(MotorFsmTest, StopWaitEndsOnARotorStandingWithinOneCountForTwoSecondsWithoutMotionComplete)
{
    for (const int rock : {0, 1, 2}) {
        SCOPED_TRACE(rock);
        // Each case starts on a chip and drive of its own, the last ones gone first.
        faults.reset();
        drive.reset();
        startIndexed();
        ASSERT_TRUE(drive->command(Motor::RunProfile, 0, 0));
        while (drive->mcstate.step < 6)
            tick();
        ticks(8);
        SimChipFaults frozen;
        frozen.stall = true;
        frozen.rockCounts = rock;
        setChipFaults(frozen);
        ASSERT_TRUE(drive->command(Motor::Abort, 0, 0));
        float firstWait = -1;
        float lastWait = -1;
        const bool stands = rock <= 1;
        const double end = seconds.load() + (stands ? 30 : 5.5);
        while (drive->mcstate.mode != int(MCState::DISABLE) && seconds.load() < end) {
            tick();
            if (drive->mcstate.mode == int(MCState::DECEL) && QByteArray(drive->mcstate.stepName) == "STOP_WAIT") {
                if (firstWait < 0)
                    firstWait = drive->mcstate.elapsed;
                lastWait = drive->mcstate.elapsed;
            }
        }
        ASSERT_GE(firstWait, 0);
        if (stands) {
            ASSERT_EQ(drive->mcstate.mode, int(MCState::DISABLE));
            // The still position is first taken with the ramp-down, a tick before the wait; the wait
            // polls every 0.5 s from there, so it ends on the poll 2 s after that reading.
            EXPECT_GE(lastWait - firstWait, 2.0f - 0.25f - 0.01f);
            EXPECT_LT(lastWait - firstWait, 2.0f + 0.25f - 0.01f);
        } else {
            EXPECT_EQ(drive->mcstate.mode, int(MCState::DECEL));
            EXPECT_EQ(QByteArray(drive->mcstate.stepName), QByteArray("STOP_WAIT"));
            EXPECT_GT(lastWait - firstWait, 4.0f);
            // Once the rotor stands the wait ends.
            frozen.rockCounts = 0;
            setChipFaults(frozen);
        }
        EXPECT_TRUE(runUntilIdle(30));
        EXPECT_FALSE(drive->failed.load());
    }
}

namespace {

// The position-loop frames (opcode 0x67) among `frames`, without their checksum.
QList<QByteArray> loopFrames(const QList<QByteArray>& frames)
{
    QList<QByteArray> result;
    for (const QByteArray& frame : frames)
        if (uint8_t(frame[3]) == 0x67)
            result.append(frame.mid(2));
    return result;
}

}  // namespace

TEST_F(MotorFsmTest, AnAbortDuringARampLoadsTheStopOnlyOnceTheLinkHasSentTheRamp)
{
    startIndexed();
    ASSERT_TRUE(drive->command(Motor::RunProfile, 0, 0));
    while (drive->mcstate.nextStep != 1)
        tick();
    // The ramp goes out to a chip that does not answer on a link whose clock stands still: it stays
    // with the link while the machine ticks on.
    SimChipFaults silent;
    silent.silent = true;
    setChipFaults(silent);
    linkTimeHeld.store(true);
    chip->takeFrames();
    tickWithoutWaiting();
    ASSERT_TRUE(drive->sio->isPending());
    const auto rampFrames = [this] {
        QList<QByteArray> frames;
        for (const PmdCommand* command : drive->seqRampUp.commands())
            frames.append(command->bytes().mid(2));
        return frames;
    };
    const QList<QByteArray> ramp = rampFrames();
    ASSERT_TRUE(drive->command(Motor::Abort, 0, 0));
    for (int i = 0; i < 4; ++i)
        tickWithoutWaiting();
    EXPECT_EQ(drive->mcstate.mode, int(MCState::DECEL));
    ASSERT_TRUE(drive->sio->isPending());
    EXPECT_EQ(rampFrames(), ramp) << "the stop rewrote the ramp the link is sending";

    // The chip answers again and the link's time goes on: it gives the first command up, sends it
    // again with the rest of the ramp, and only then the stop goes out.
    setChipFaults({});
    linkTimeHeld.store(false);
    EXPECT_TRUE(runUntilIdle(60));
    EXPECT_FALSE(drive->failed.load());
    EXPECT_TRUE(drive->isDisabled());
    EXPECT_EQ(chip->rpm(), 0);
    // The ramp with the high-speed coefficients, then the stop with the low-speed ones.
    const auto loopWith = [this](const KSet& k) {
        drive->setPIDCoefficients(k);
        QList<QByteArray> frames;
        for (const PmdCommand* command : {&drive->cmdKp, &drive->cmdKd, &drive->cmdKi, &drive->cmdKout,
                                          &drive->cmdKvff, &drive->cmdKaff, &drive->cmdIlimit})
            frames.append(command->bytes().mid(2));
        return frames;
    };
    const QList<QByteArray> high = loopWith(drive->kHighSpeed);
    const QList<QByteArray> low = loopWith(drive->kLowSpeed);
    ASSERT_NE(high, low);
    EXPECT_EQ(loopFrames(chip->takeFrames()), high + low);
    EXPECT_TRUE(faults->codes().isEmpty());
}

TEST_F(MotorFsmTest, AbortAndEnableDisableOutsideARun)
{
    startIndexed();
    EXPECT_TRUE(drive->command(Motor::Enable, 0, 0));  // already enabled
    EXPECT_FALSE(drive->busy.load());
    EXPECT_TRUE(perform(Motor::Abort));
    EXPECT_TRUE(drive->isDisabled());
    EXPECT_TRUE(drive->command(Motor::Abort, 0, 0));  // nothing to do
    EXPECT_FALSE(drive->busy.load());
    EXPECT_TRUE(drive->command(Motor::Disable, 0, 0));  // already disabled
    EXPECT_FALSE(drive->busy.load());
    EXPECT_TRUE(perform(Motor::Enable));
    EXPECT_TRUE(chip->isOutputOn());
    EXPECT_TRUE(perform(Motor::Disable));
    EXPECT_FALSE(chip->isOutputOn());
    EXPECT_TRUE(faults->codes().isEmpty());
}

TEST_F(MotorFsmTest, ReinitializeRestartsAtInitFromAnyMode)
{
    startIndexed();
    ASSERT_TRUE(drive->command(Motor::RunSpeedCheck, 0, 0));
    ticks(10);
    ASSERT_TRUE(drive->command(Motor::Reinitialize, 0, 0));
    EXPECT_FALSE(drive->motorIndexed.load());
    EXPECT_TRUE(runUntilIdle(30));
    EXPECT_TRUE(drive->pmdInit.load());
    EXPECT_TRUE(drive->commandComplete(Motor::Reinitialize));
    EXPECT_FALSE(drive->command(Motor::GoToPosition, 0, 0));

    // An enable cut short by Reinitialize leaves no enable in progress behind.
    ASSERT_TRUE(perform(Motor::Disable));
    ASSERT_TRUE(drive->command(Motor::Enable, 0, 0));
    ASSERT_TRUE(drive->command(Motor::Reinitialize, 0, 0));
    EXPECT_TRUE(runUntilIdle(30));
    EXPECT_TRUE(drive->isEnabled());
}

TEST_F(MotorFsmTest, ChipEventErrorsDuringARunRaiseTheirFaultThenStopAndDisable)
{
    const struct {
        uint16_t bits;
        int fault;
    } cases[] = {{0x0002, 208}, {0x0010, 209}, {0x0020, 210}, {0x0100, 211}, {0x0200, 212},
                 {0x0400, 213}, {0x0800, 214}, {0x1000, 215}, {0x0012, 209}, {0x0008 | 0x0400, 213}};
    startIndexed();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        faults->clear();
        SimChipFaults events;
        events.eventBits = c.bits;
        setChipFaults(events);
        EXPECT_TRUE(perform(Motor::RunSpeedCheck, 0, 0, 30));
        EXPECT_EQ(faults->codes(), QList<int>{c.fault});
        EXPECT_TRUE(drive->isDisabled());
        EXPECT_EQ(chip->rpm(), 0);
        setChipFaults({});
        ASSERT_TRUE(perform(Motor::Enable));
    }
}

TEST(MotorFsm, EventStatusTableOrderAndMask)
{
    MotorController idle;
    FaultRecorder recorded(idle);
    const struct {
        int bits;
        bool error;
        QList<int> codes;
    } cases[] = {{0x0008, false, {}}, {0x0001 | 0x0004 | 0x0040 | 0x0080 | 0x2000, false, {}},
                 {0x0012, true, {209}}, {0x1F32, true, {209}}, {0x1800, true, {214}}, {0x0022, true, {208}}};
    for (const auto& c : cases) {
        recorded.clear();
        EXPECT_EQ(idle.checkEventStatus(short(c.bits)), c.error) << c.bits;
        EXPECT_EQ(recorded.codes(), c.codes) << c.bits;
    }
}

TEST_F(MotorFsmTest, FailedSequencesRaiseTheFaultOfTheirMode)
{
    // INIT: the batch is refused at one of its frames.
    ASSERT_TRUE(start(QByteArray(), errorOn(0xDE)));
    EXPECT_TRUE(drive->failed.load());
    EXPECT_FALSE(drive->pmdInit.load());
    EXPECT_EQ(faults->codes(), QList<int>{216});
    setChipFaults({});
    ASSERT_TRUE(perform(Motor::Reinitialize));
    ASSERT_TRUE(perform(Motor::CaptureIndex));

    const struct {
        Motor::MotorCommand command;
        int opcode;
        int fault;
        bool enabledAfter;
    } cases[] = {
        {Motor::RunProfile, 0x97, 219, true},   {Motor::RunSpeedCheck, 0x97, 223, true},
        {Motor::RunSpeedCal, 0x97, 224, true},  {Motor::GetPosition, 0x37, 225, true},
        {Motor::Disable, 0x65, 221, true},      {Motor::GoToPosition, 0x37, 218, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        faults->clear();
        setChipFaults(errorOn(c.opcode));
        EXPECT_FALSE(perform(c.command, 1000, 30));
        EXPECT_TRUE(drive->failed.load());
        EXPECT_EQ(faults->codes(), QList<int>{c.fault});
        EXPECT_EQ(drive->isEnabled(), c.enabledAfter);
        EXPECT_TRUE(logHas("cmd FAILED"));
        setChipFaults({});
    }

    // ENABLE: the motor stays off.
    ASSERT_TRUE(perform(Motor::Disable));
    faults->clear();
    setChipFaults(errorOn(0x65));
    EXPECT_FALSE(perform(Motor::Enable));
    EXPECT_EQ(faults->codes(), QList<int>{220});
    EXPECT_TRUE(drive->isDisabled());
    setChipFaults({});
    ASSERT_TRUE(perform(Motor::Enable));

    // DECEL: the stop after an abort is refused; DISABLE still switches the motor off.
    faults->clear();
    ASSERT_TRUE(drive->command(Motor::RunSpeedCheck, 0, 0));
    ticks(20);
    setChipFaults(errorOn(0xD0));
    ASSERT_TRUE(drive->command(Motor::Abort, 0, 0));
    EXPECT_TRUE(runUntilIdle(30));
    EXPECT_TRUE(drive->failed.load());
    EXPECT_EQ(faults->codes(), QList<int>{222});
    EXPECT_TRUE(drive->isDisabled());
}

// A rotor that stalls at speed falls behind its profile; once the position error passes the limit
// the run sent (a million counts, scaled), the chip's motion-error event makes the run raise 209,
// stop and disable. The next run starts clean: its ramp resets the event bits and the stop cleared
// the error.
TEST_F(MotorFsmTest, StallAtSpeedRaises209OnceThePositionErrorPassesTheSentLimit)
{
    const struct {
        float scale;
        double fromSeconds;
        double toSeconds;
    } cases[] = {{1.0f, 5.5, 7.0}, {0.1f, 0.5, 1.5}};  // 1,000,000 or 100,000 counts at 170,667 counts/s
    startIndexed();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        faults->clear();
        drive->setPositionErrorScalar(c.scale);
        ASSERT_TRUE(drive->command(Motor::RunSpeedCheck, 0, 0));
        const double rampStart = seconds.load();
        while (chip->rpm() < 4999 && seconds.load() < rampStart + 20)
            tick();
        ASSERT_EQ(QByteArray(drive->mcstate.stepName), "SPIN_HOLD");
        SimChipFaults stall;
        stall.stall = true;
        setChipFaults(stall);
        const double stalledAt = seconds.load();
        while (faults->codes().isEmpty() && seconds.load() < stalledAt + 20)
            tick();
        EXPECT_EQ(faults->codes(), QList<int>{209});
        EXPECT_GT(seconds.load() - stalledAt, c.fromSeconds);
        EXPECT_LT(seconds.load() - stalledAt, c.toSeconds);
        EXPECT_TRUE(runUntilIdle(30));
        EXPECT_FALSE(drive->failed.load());
        EXPECT_TRUE(drive->isDisabled());
        EXPECT_FALSE(chip->isOutputOn());
        EXPECT_EQ(faults->codes(), QList<int>{209});

        setChipFaults({});
        ASSERT_TRUE(perform(Motor::Enable));
        faults->clear();
        EXPECT_TRUE(perform(Motor::RunSpeedCheck, 0, 0, 120));
        EXPECT_TRUE(faults->codes().isEmpty());
        EXPECT_TRUE(drive->isEnabled());
    }
}

// A run given up on a refused query leaves the rotor spinning; disabling the motor stops it.
TEST_F(MotorFsmTest, DisableStopsARotorThatAFailedRunLeftSpinning)
{
    startIndexed();
    ASSERT_TRUE(drive->command(Motor::RunSpeedCheck, 0, 0));
    const double rampStart = seconds.load();
    while (chip->rpm() < 4999 && seconds.load() < rampStart + 20)
        tick();
    setChipFaults(errorOn(0xA6));
    EXPECT_TRUE(runUntilIdle(30));
    EXPECT_EQ(faults->codes(), QList<int>{223});
    ASSERT_NEAR(chip->rpm(), 5000, 1);
    setChipFaults({});
    ASSERT_TRUE(perform(Motor::Disable));
    EXPECT_FALSE(chip->isOutputOn());
    EXPECT_EQ(chip->rpm(), 0);
    const int32_t stopped = chip->position();
    ticks(8);
    EXPECT_EQ(chip->position(), stopped);
}

// The index capture holds the first mark after it was read. Moves after an index leave a capture
// behind; once the start-up list has redefined the position, only the read before the index's
// rotation makes it capture afresh, so the new zero lies on the mark again.
TEST_F(MotorFsmTest, ReindexAfterTheStartUpListZeroesOnAFreshCapture)
{
    startIndexed();
    ASSERT_TRUE(perform(Motor::GoToPosition, 100, 5));  // past the mark
    ASSERT_TRUE(perform(Motor::Reinitialize));
    ASSERT_TRUE(drive->isEnabled());
    ASSERT_TRUE(perform(Motor::CaptureIndex));
    ASSERT_TRUE(perform(Motor::GoToPosition, 100, 5));
    EXPECT_EQ(reachedCounts.load(), 100);
    EXPECT_EQ(drive->position(), 100);
    EXPECT_TRUE(faults->codes().isEmpty());
}

// A move to a position runs its profile at 0.5 rev/s, speeding up and slowing down at
// 8.526667 rev/s² (the chip frames are compared in its own units).
TEST_F(MotorFsmTest, MovesToAPositionAtHalfARevolutionPerSecond)
{
    startIndexed();
    chip->takeFrames();
    ASSERT_TRUE(perform(Motor::GoToPosition, 300, 5));
    QList<QByteArray> profile;
    for (const QByteArray& frame : chip->takeFrames())
        if (const uint8_t opcode = uint8_t(frame[3]); opcode == 0x11 || opcode == 0x90 || opcode == 0x91)
            profile.append(frame.mid(2));
    const QList<QByteArray> expected{PmdSetAcceleration(8.526667f).bytes().mid(2),
                                     PmdSetDeceleration(8.526667f).bytes().mid(2),
                                     PmdSetVelocity(0.5f).bytes().mid(2)};
    EXPECT_EQ(profile, expected);
    EXPECT_TRUE(faults->codes().isEmpty());
}

// With a mix hold long enough for a verdict, the mix is judged against its own speed within
// 50 RPM: a rotor 40 RPM off either way raises no doubt, and the drive keeps the last answer that
// was not OK, the hold's UNCHECKED; one 60 RPM slow is doubted.
TEST_F(MotorFsmTest, MixIsJudgedWithinFiftyRpmOfItsSpeed)
{
    const struct {
        double offsetRpm;
        bool passes;
    } cases[] = {{-40, true}, {40, true}, {-60, false}};
    startIndexed("<motor.mix.holdTime value=\"60\"/>\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offsetRpm);
        SimChipFaults offset;
        offset.speedOffsetRpm = c.offsetRpm;
        setChipFaults(offset);
        ASSERT_TRUE(drive->command(Motor::RunProfile, 1, 0));
        const double begin = seconds.load();
        // Until the ramp to the spin speed, which starts the next check.
        while (drive->mcstate.step < 5 && seconds.load() < begin + 200)
            tick();
        ASSERT_EQ(drive->mcstate.step, 5);
        const int result = drive->speedCheckResult.load();
        EXPECT_EQ(result == MotorSpeedCheck::UNCHECKED, c.passes) << result;
        EXPECT_TRUE(runUntilIdle(500));
        takeRunStepEvents();
    }
    EXPECT_TRUE(faults->codes().isEmpty());
}
