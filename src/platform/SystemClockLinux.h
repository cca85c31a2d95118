// The system clock of the instrument's board: the kernel's clock, set with settimeofday.
#pragma once

#include "platform/SystemClock.h"

// Reads through the machine clock, which follows the kernel's clock (at its time scale).
class SystemClockLinux final : public SystemClock {
public:
    TimePoint now() const override;
    int set(time_t seconds) override;
};
