// The centrifuge run machine driving the motion chip drive against the simulated chip, in test
// time: a whole profile with its countdown and run count, the run button, and a slow spin.
#include "MachineRig.h"

#include "boards/SimMotionChip.h"
#include "camera/SimGpioTree.h"
#include "fsm/RunProfileFsm.h"
#include "machine/motor/MotorTestSupport.h"
#include "machine/motor/motorpmd/MotorController.h"
#include "support/HangBound.h"

#include <atomic>
#include <functional>

namespace {

constexpr double START_SECONDS = 1000;

// The service loop around the machine: every 50 ms tick runs the drive's slice and hands the
// machine at most one step event as its message, as the top machine does.
class RunProfileOnChip : public MachineRig {
protected:
    void SetUp() override
    {
        MachineRig::SetUp();
        ASSERT_TRUE(SimGpioTree::create());
        chip = std::make_unique<SimMotionChip>([this] { return seconds.load() - START_SECONDS; });
        drive = std::make_unique<MotorController>([this] { return seconds.load(); },
                                                  chipLinkClock([this] { return chip->isIdle(); }));
        driveFaults = std::make_unique<FaultRecorder>(*drive);
        drive->setConfig(&config);
        takeRunStepEvents();
        ASSERT_TRUE(chip->isOpen());
        ASSERT_TRUE(drive->init());
        ASSERT_TRUE(serviceWhile([&] { return drive->busy.load(); }, 30));
        ASSERT_TRUE(drive->command(Motor::CaptureIndex, 0, 0));
        ASSERT_TRUE(serviceWhile([&] { return drive->busy.load(); }, 60));
        ASSERT_TRUE(drive->commandComplete(Motor::CaptureIndex));
        oxel.oxel().motor = drive.get();
        system.get();
    }
    void TearDown() override
    {
        oxel.oxel().motor = &motor;
        driveFaults.reset();
        drive.reset();
        chip.reset();
        takeRunStepEvents();
        MachineRig::TearDown();
    }

    // One tick of the service loop; the message the machine gets on it.
    e_msg serviceTick()
    {
        seconds.store(seconds.load() + 0.05);
        drive->motorSlice_20Hz();
        // The drive's mode machine runs every fifth slice: let the link finish what it posted.
        if (++slices % 5 == 0) {
            EXPECT_TRUE(drive->sio->await(HANG_BOUND_MS));
            EXPECT_TRUE(chipSettled(*chip));
        }
        e_msg msg = NO_MSG;
        if (QEvent* event = OxelEvent::getOxelEvent()) {
            if (event->type() == QEvent::Type(OxelEvent::RUN_STEP_STARTED))
                msg = MOTOR_STEP;
            delete event;
        }
        return msg;
    }
    // Ticks while `condition` holds, at most `limit` seconds of test time; true when it ended.
    bool serviceWhile(const std::function<bool()>& condition, double limit)
    {
        const double end = seconds.load() + limit;
        while (condition()) {
            if (seconds.load() > end)
                return false;
            serviceTick();
        }
        return true;
    }
    std::unique_ptr<RunProfileFsm> make()
    {
        auto machine = std::make_unique<RunProfileFsm>(&oxel.oxel(), false);
        QObject::connect(machine.get(), &FsmBase::fault, [this](e_fault code, const QString&) { faults.append(int(code)); });
        machine->init();
        return machine;
    }
    // Runs the machine on the service loop while `condition` holds, at most `limit` seconds; true
    // when it stopped holding or the machine ended (its exit code then in `exitCode`).
    bool runWhile(RunProfileFsm& machine, const std::function<bool()>& condition, double limit,
                  int* exitCode = nullptr)
    {
        const double end = seconds.load() + limit;
        while (condition()) {
            if (seconds.load() > end)
                return false;
            int code = -1;
            if (machine.fsm(serviceTick(), code) == FsmBase::FSM_DONE) {
                if (exitCode)
                    *exitCode = code;
                return true;
            }
        }
        return true;
    }
    // The fault handling's part: the drive is stopped, comes to rest and is enabled again.
    void stopDrive()
    {
        ASSERT_TRUE(drive->command(Motor::Abort, 0, 0));
        ASSERT_TRUE(serviceWhile([&] { return drive->busy.load(); }, 60));
        EXPECT_EQ(chip->rpm(), 0);
        ASSERT_TRUE(drive->command(Motor::Enable, 0, 0));
        ASSERT_TRUE(serviceWhile([&] { return drive->busy.load(); }, 60));
    }
    QByteArray storedCount()
    {
        EXPECT_TRUE(boardCaughtUp());
        return instrument.eeprom.contents(0, 2);
    }

    std::atomic<double> seconds{START_SECONDS};
    int slices = 0;
    std::unique_ptr<SimMotionChip> chip;
    std::unique_ptr<MotorController> drive;
    std::unique_ptr<FaultRecorder> driveFaults;
    QList<int> faults;
};

}  // namespace

TEST_F(RunProfileOnChip, AWholeProfileCountsTheRunAndCountsDown)
{
    const uint16_t runsBefore = system.runCount;
    auto machine = make();
    QList<int> states;
    QList<int> remainingAtEntry;
    bool spinScreenChecked = false;
    int exitCode = -1;
    const double begin = seconds.load();
    runWhile(*machine, [&] {
        const int state = machine->currentState();
        if (states.isEmpty() || states.last() != state) {
            states.append(state);
            remainingAtEntry.append(drive->runTimeRemaining());
        }
        // Half way through the spin the screen shows the spin and the time the drive has left.
        if (state == RunProfileFsm::CENTRIFUGE && !spinScreenChecked && drive->runTimeRemaining() < 200) {
            reference.display_CENTRIFUGE_CYCLE();
            const int left = drive->runTimeRemaining();
            reference.display_time_remaining(left / 60, left % 60);
            reference.update();
            EXPECT_TRUE(shows(reference));
            spinScreenChecked = true;
        }
        return true;
    }, 400, &exitCode);
    EXPECT_EQ(exitCode, RunProfileFsm::FINISHED);
    EXPECT_EQ(states, (QList<int>{1, 2, 3, 4, 5}));
    // Each phase begins with the drive's step: the mix with the whole run ahead.
    ASSERT_EQ(remainingAtEntry.size(), 5);
    EXPECT_EQ(remainingAtEntry[1], 342);
    EXPECT_EQ(remainingAtEntry[2], 317);
    EXPECT_LE(remainingAtEntry[3], 10);
    EXPECT_TRUE(spinScreenChecked);
    EXPECT_GT(seconds.load() - begin, 342);
    EXPECT_TRUE(drive->commandComplete(Motor::RunProfile));
    EXPECT_EQ(chip->rpm(), 0);
    EXPECT_EQ(system.runCount, uint16_t(runsBefore + 1));
    EXPECT_EQ(storedCount(), SystemInfo::record(system.runCount, serial).left(2));
    EXPECT_TRUE(faults.isEmpty());
    EXPECT_TRUE(driveFaults->codes().isEmpty());
}

TEST_F(RunProfileOnChip, TheRunButtonAbortsWith607InTheMixAnd608FromTheSpinOn)
{
    const struct {
        int pressIn;
        int fault;
    } cases[] = {{RunProfileFsm::MIX, 607}, {RunProfileFsm::CENTRIFUGE, 608}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        faults.clear();
        const uint16_t runsBefore = system.runCount;
        auto machine = make();
        ASSERT_TRUE(runWhile(*machine, [&] { return machine->currentState() != c.pressIn; }, 120));
        // Some seconds into the phase.
        ASSERT_TRUE(runWhile(*machine, [&, until = seconds.load() + 5] { return seconds.load() < until; }, 10));
        int exitCode = -1;
        EXPECT_EQ(machine->fsm(RUN_BUTTON, exitCode), FsmBase::FSM_RUNNING);
        EXPECT_EQ(machine->currentState(), RunProfileFsm::ABORT);
        EXPECT_EQ(faults, QList<int>{c.fault});
        EXPECT_GT(chip->rpm(), 1000) << "the machine leaves the drive to the fault handling";
        EXPECT_EQ(machine->fsm(RUN_BUTTON, exitCode), FsmBase::FSM_RUNNING);
        EXPECT_EQ(faults.size(), 1) << "a second press is ignored";
        EXPECT_EQ(system.runCount, uint16_t(runsBefore + 1));
        stopDrive();
    }
    EXPECT_EQ(storedCount(), SystemInfo::record(system.runCount, serial).left(2));
}

TEST_F(RunProfileOnChip, ASlowSpinRaises207OnceTheDrivesCheckHasConfirmedIt)
{
    auto machine = make();
    ASSERT_TRUE(runWhile(*machine, [&] { return machine->currentState() != RunProfileFsm::CENTRIFUGE; }, 120));
    SimChipFaults slow;
    slow.speedOffsetRpm = -400;
    chip->setFaults(slow);
    const double spinStart = seconds.load();
    EXPECT_TRUE(runWhile(*machine, [&] { return faults.isEmpty(); }, 200));
    EXPECT_EQ(faults, QList<int>{207});
    EXPECT_EQ(machine->currentState(), RunProfileFsm::ERROR_SPEED);
    EXPECT_TRUE(drive->speedCheckError());
    EXPECT_LT(seconds.load() - spinStart, 150) << "judged well within the spin";
    // It stays, raising nothing more, until the fault handling takes over.
    ASSERT_TRUE(runWhile(*machine, [&, until = seconds.load() + 2] { return seconds.load() < until; }, 5));
    EXPECT_EQ(faults, QList<int>{207});
    EXPECT_EQ(machine->currentState(), RunProfileFsm::ERROR_SPEED);
    stopDrive();
}
