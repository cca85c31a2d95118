// The system clock of a PC run: the machine clock plus an offset, so setting it never touches the
// host's clock.
#pragma once

#include "platform/SystemClock.h"

#include <atomic>

// Setting the clock stores how far the new time is from the machine clock's wall time; every
// reading adds that offset. Safe to read from any thread.
class SystemClockSim final : public SystemClock {
public:
    TimePoint now() const override;
    int set(time_t seconds) override;

private:
    std::atomic<long long> m_offsetNs{0};
};
