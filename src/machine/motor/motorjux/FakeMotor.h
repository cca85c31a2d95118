// The motor board simulated inside the program, answering the drive's commands with its reports.
#pragma once

#include "machine/motor/motorjux/MotorBoardModel.h"
#include "machine/motor/motorjux/OxelMotor.h"

#include <QObject>

// Takes the drive's commands as calls instead of packets and answers them, after timed delays,
// with the board's reports handed straight to the drive's receiver, on the thread that owns the
// simulator. Its timers are Qt timers unless a subclass schedules them itself (tests do, to run
// whole sequences in test time).
class OxelMotor::FakeMotor : public QObject, private MotorBoardModel::Host {
public:
    static constexpr int accel = MotorBoardModel::accel;

    explicit FakeMotor(OxelMotor* owner);
    ~FakeMotor() override;

    void indexRotor();
    void seekTo(int target, int holdMs);
    void runSequence(const RunSeq* sequence);
    void abort();
    void queryMotorStatus();

    const MotorBoardModel& model() const { return m_model; }

protected:
    // Starts a single-shot timer and returns its id; stops one. Qt timers of this object by
    // default.
    virtual int startSingleShot(int milliseconds);
    virtual void stopTimer(int id);
    // Runs the callback of the timer `event` names; a timer it does not know is stopped.
    void timerEvent(QTimerEvent* event) override;

private:
    void report(const Packet& packet) override;
    void startTimer(MotorBoardModel::Timer timer, int milliseconds) override;

    OxelMotor* m_owner;
    MotorBoardModel m_model;
    int m_timerIds[MotorBoardModel::TIMER_COUNT] = {};
};
