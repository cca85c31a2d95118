// A machine clock that a test advances; sleeping on it advances it at once.
#pragma once

#include "fsm/MachineClock.h"

#include <atomic>
#include <functional>

// Installed while it lives. Starts at a fixed wall time; advance() and every sleep move both
// wall and elapsed time; setWallTime() moves the wall time alone, as a setting of the system
// clock does. `onSleep`, when set, runs after each sleep has advanced the clock.
class FakeMachineClock final : public MachineClock {
public:
    FakeMachineClock() : m_previous(MachineClock::install(this)) {}
    ~FakeMachineClock() override { MachineClock::install(m_previous); }
    FakeMachineClock(const FakeMachineClock&) = delete;
    FakeMachineClock& operator=(const FakeMachineClock&) = delete;

    WallTime wallTime() const override { return WallTime(std::chrono::nanoseconds(m_wall.load())); }
    std::chrono::nanoseconds elapsed() const override { return std::chrono::nanoseconds(m_elapsed.load()); }
    void sleep(std::chrono::milliseconds duration) override
    {
        advance(duration);
        m_slept += duration.count();
        if (onSleep)
            onSleep(duration);
    }

    void advance(std::chrono::nanoseconds by)
    {
        m_wall += by.count();
        m_elapsed += by.count();
    }
    void setWallTime(WallTime time) { m_wall = std::chrono::nanoseconds(time.time_since_epoch()).count(); }
    // Milliseconds slept on this clock so far.
    long long sleptMs() const { return m_slept.load(); }

    std::function<void(std::chrono::milliseconds)> onSleep;

private:
    MachineClock* m_previous;
    // 2024-01-01 00:00:00 UTC.
    std::atomic<long long> m_wall{1704067200LL * 1000000000LL};
    std::atomic<long long> m_elapsed{0};
    std::atomic<long long> m_slept{0};
};
