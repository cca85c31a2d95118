// The real-time clock of a PC run: keeps what it was set to and refuses what the kernel refuses.
#pragma once

#include "platform/RtcDev.h"

#include <mutex>
#include <optional>

class RtcDevSim final : public RtcDev {
public:
    // EINVAL, keeping the time it held, for fields outside the kernel's ranges: seconds 0..59,
    // minute 0..59, hour 0..23, day 1..length of the month, month 0..11, year from 1970.
    int setTime(const tm& time) override;

    // The time last set, seconds to year; nothing before the first setting.
    std::optional<tm> time() const;

private:
    mutable std::mutex m_lock;
    std::optional<tm> m_time;
};
