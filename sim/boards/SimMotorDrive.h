// The rotor drive of the simulated motor board: its motor packets and timed reports.
#pragma once

#include "boards/BoardLink.h"
#include "machine/motor/motorjux/MotorBoardModel.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// Takes the capture-index, seek, run-sequence, abort and status packets (946, 947, 949, 952,
// 953) and answers them with the board's reports (948, 950, 952, 953) at the times the board
// model gives, in board time at the simulator's time scale; a step at speed and the end of a run
// also report the speed (951). Its own thread runs
// the model's timers. Tells an observer where the rotor stands and when a run has ended, so the
// scene in the rotor can follow. Destroy it only after the link has stopped.
class SimMotorDrive : private MotorBoardModel::Host {
public:
    // Called on the drive's thread, with the drive's state locked: keep them short and never call
    // back into the drive.
    struct Observer {
        // The rotor came to rest at `counts` (an index or a seek reached its target).
        std::function<void(int counts)> positionReached;
        // A run sequence ended normally.
        std::function<void()> runCompleted;
    };

    explicit SimMotorDrive(BoardLink& link);
    ~SimMotorDrive();
    SimMotorDrive(const SimMotorDrive&) = delete;
    SimMotorDrive& operator=(const SimMotorDrive&) = delete;

    void setObserver(Observer observer);
    int position() const;

private:
    using Clock = std::chrono::steady_clock;

    void report(const Packet& packet) override;
    void startTimer(MotorBoardModel::Timer timer, int milliseconds) override;
    void reportSpeed(int rpm);
    // The drive's thread: fires each timer when it falls due.
    void run();
    // Runs `command` on the model with the state locked.
    template <typename Command>
    void locked(Command command);

    BoardLink& m_link;
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    MotorBoardModel m_model;
    Observer m_observer;
    bool m_armed[MotorBoardModel::TIMER_COUNT] = {};
    Clock::time_point m_due[MotorBoardModel::TIMER_COUNT];
    bool m_stopping = false;
    std::thread m_thread;
};
