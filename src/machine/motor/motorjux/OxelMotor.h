// The rotor drive for instruments whose rotor the motor board turns, over its own board link.
#pragma once

#include "machine/motor/Motor.h"
#include "machine/motor/motorjux/MotorBoardPackets.h"

#include <QString>

#include <atomic>
#include <ctime>
#include <functional>

// A thin drive: each command becomes one packet to the motor board and marks the drive busy;
// the board's reports (OxelMotorRecipient, on the link's thread) end the command, update the
// flags, position, speed and run end time, and raise faults. Enable, Disable and Reinitialize
// are the drive's own bookkeeping; the board is not told. No command times out here: callers
// have their own time-outs.
class OxelMotor : public Motor {
    Q_OBJECT
public:
    class OxelMotorRecipient;
    class FakeMotor;
    // The wall clock in whole seconds.
    using WallClock = std::function<time_t()>;

    // Link id of the motor board link.
    static constexpr int LINK_ID = 5;

    explicit OxelMotor(const QString& name, WallClock wallClock = nullptr);
    ~OxelMotor() override;

    bool init() override;
    void setLink(PacketLink* boardLink) override { link = boardLink; }
    bool command(MotorCommand code, int a, int b) override;
    bool commandComplete(MotorCommand code) override;
    bool isEnabled() override { return motorEnabled.load(std::memory_order_acquire); }
    bool isDisabled() override { return !motorEnabled.load(std::memory_order_acquire); }
    int position() override { return lastPosition.load(std::memory_order_acquire); }
    int speed() override { return lastSpeed.load(std::memory_order_acquire); }
    // Stays false on this drive: the board checks speeds itself and reports a failed check as a
    // run failure, which raises its fault and fails the command.
    bool speedCheckError() override { return speedError.load(std::memory_order_acquire); }
    int runTimeRemaining() override;
    void motorSlice_20Hz() override {}

    // The wall clock's current second.
    time_t now() const { return wallClock(); }
    // The receiver's way to raise a fault through the drive's signal.
    void raiseFault(e_fault code, const QString& moreInfo) { emit fault(code, moreInfo); }

    const QString name;
    PacketLink* link = nullptr;
    OxelMotorRecipient* recipient = nullptr;
    // Takes the commands in place of the link when set (tests attach one); not owned.
    FakeMotor* simulator = nullptr;

    // Written by the board's reports on the link's thread and read on the main thread. A report
    // that ends a command stores `failed` first and releases `busy` last, so a reader that
    // acquires `busy` false sees the matching `failed`.
    std::atomic<bool> busy{false};
    std::atomic<bool> failed{false};
    std::atomic<bool> motorEnabled{true};
    std::atomic<bool> pmdInit{true};
    std::atomic<int> holdReference{0};
    std::atomic<int> maxHoldExcursion{0};
    std::atomic<int> minHoldExcursion{0};
    std::atomic<int> lastCommand{Reinitialize};
    std::atomic<bool> motorIndexed{false};
    // The position the board reported last, counts 0 to 2047.
    std::atomic<int> lastPosition{0};
    std::atomic<int> lastSpeed{0};
    std::atomic<time_t> runEndTime{0};
    std::atomic<bool> speedError{false};
    // Set by the run failures that stop the rotor for a physical cause; read by nothing.
    std::atomic<bool> runFailure{false};

private:
    bool doCaptureIndex();
    bool doEnable();
    bool doDisable();
    bool doGoToPosition(int target, int holdSeconds);
    bool doRunProfile(bool profileFlag);
    bool doRunSpeedCheck();
    bool doAbort();
    bool doGetPosition();
    bool doRunSpeedCal(int rpm, int seconds);
    bool doReinitialize();

    // True when the drive may start a run: indexed, enabled and idle; logs the refusal otherwise.
    bool mayRun();
    // Marks a run sequence as started and sends it.
    void startRun(const RunSeq& sequence, bool profileFlag);

    WallClock wallClock;
};
