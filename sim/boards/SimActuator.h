// The rotor capture actuator of the simulated I/O board.
#pragma once

#include "boards/BoardLink.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

// Keeps the capture and release positions (934, 933) and moves on the command 917 (1 capture,
// 0 release): answers at once with status -1 (moving) and, when the move has taken MOVE_TIME of
// board time (SimTime), with 1 captured or 0 released and the position reached. A command for the
// place where the actuator stands is answered with the final status at once; a new command
// replaces the move in progress. It starts captured. Destroy it only after the link has stopped.
class SimActuator {
public:
    static constexpr uint16_t COMMAND = 917;
    static constexpr uint16_t STATUS = 918;
    static constexpr uint16_t RELEASE_POSITION = 933;
    static constexpr uint16_t CAPTURE_POSITION = 934;
    static constexpr std::chrono::milliseconds MOVE_TIME{1500};
    // The status a stuck actuator reports: neither captured, released nor moving.
    static constexpr int16_t STUCK_STATUS = 2;

    // The failures the program must survive.
    struct Faults {
        // Commands go unanswered and the actuator does not move.
        bool silent = false;
        // Moves end short of their target, reported with STUCK_STATUS.
        bool stuck = false;
    };

    explicit SimActuator(BoardLink& link);
    ~SimActuator();
    SimActuator(const SimActuator&) = delete;
    SimActuator& operator=(const SimActuator&) = delete;

    void setFaults(const Faults& faults);
    Faults faults() const;
    int position() const;
    int capturePosition() const;
    int releasePosition() const;
    int commands() const;

private:
    using Clock = std::chrono::steady_clock;

    void command(int command);
    void run();
    void sendStatus(int16_t status, int16_t position);

    BoardLink& m_link;
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    Faults m_faults;
    int m_capturePosition = 150;
    int m_releasePosition = 650;
    int m_position = 150;
    int m_commands = 0;
    // The move in progress: its target and status at the end, due at m_due.
    bool m_moving = false;
    int m_target = 0;
    int16_t m_finalStatus = 0;
    Clock::time_point m_due;
    bool m_stopping = false;
    std::thread m_thread;
};
