// The motor board's behaviour as a simulation models it: its timing and its rules for a run.
#pragma once

#include "machine/motor/motorjux/MotorBoardPackets.h"

// The simulated board's state and rules, without a clock of its own: it asks its host to start
// single-shot timers and is told when one fires; it hands each report to the host. The in-program
// simulator (FakeMotor) and the simulated board on a pseudo-terminal both run on it. Not
// thread-safe: one thread at a time calls it.
class MotorBoardModel {
public:
    // The model's five timers.
    enum Timer { IndexTimer, PositionTimer, RunTimer, AbortTimer, StatusTimer, TIMER_COUNT };

    // What the model needs from where it runs.
    class Host {
    public:
        // A report, as the board sends it.
        virtual void report(const Packet& packet) = 0;
        // Starts `timer` to fire once after `milliseconds`, replacing the same timer if it runs.
        virtual void startTimer(Timer timer, int milliseconds) = 0;

    protected:
        ~Host() = default;
    };

    // Simulated acceleration and deceleration, RPM per 100 ms tick.
    static constexpr int accel = 55;
    static constexpr int START_POSITION = 1242;

    explicit MotorBoardModel(Host& host);

    // The board's commands.
    void indexRotor();
    void seekTo(int target, int holdMs);
    void runSequence(const RunSeq& sequence);
    void abort();
    void queryMotorStatus();
    // `timer` fired.
    void fired(Timer timer);

    int position() const { return m_position; }
    bool indexed() const { return m_indexed; }
    bool spinning() const { return m_spinning; }
    bool seeking() const { return m_seeking; }
    bool holding() const { return m_holding; }
    // Steps of the last validated sequence (with an appended stop step), 0 when it was invalid.
    int stepCount() const { return m_stepCount; }
    bool sequenceValid() const { return m_sequenceValid; }
    // Speed of a step of the validated sequence, RPM.
    int stepRpm(int step) const { return step >= 0 && step < m_stepCount ? m_steps[step].rpm : 0; }

    // Ticks of 100 ms to reach the current step's speed from the previous step's; 0 once the
    // sequence has ended (or none was valid), when there is no current step.
    int accelTime() const;
    // Ticks of 100 ms from the start of the current step to the end of the sequence.
    int cycleTime() const;
    // Ticks of 100 ms of the current step's duration; 0 without a current step.
    int cruiseTime() const;

private:
    bool validateSequence(const RunSeq& sequence);
    void indexCallback();
    void positionCallback();
    void runCallback();
    void abortCallback();
    void motorStatusCallback();
    void reportSeek(int status, int position);
    void reportRun(int status, int param, int remaining);
    void reportAbort(int status);
    int accelTicks(int step) const;
    bool hasCurrentStep() const { return m_stepIndex < m_stepCount; }

    Host& m_host;
    int m_position = START_POSITION;
    bool m_indexed = false;
    bool m_spinning = false;
    bool m_seeking = false;
    bool m_holding = false;
    int m_seekTarget = 0;
    int m_holdMs = 0;
    SeekStatusPacket m_seekReport{};
    RunStatusPacket m_runReport{};
    AbortStatusPacket m_abortReport{};
    MotorStatusPacket m_statusReport{};
    bool m_sequenceValid = false;
    int m_stepIndex = 0;
    bool m_atSpeedPending = false;
    int m_stepCount = 0;
    // Room for ten steps and an appended stop step.
    RunStep m_steps[RunSeq::MAX_STEPS + 1]{};
};
