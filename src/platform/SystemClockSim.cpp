// The system clock of a PC run: the machine clock plus an offset.
#include "platform/SystemClockSim.h"

#include "fsm/MachineClock.h"

SystemClock::TimePoint SystemClockSim::now() const
{
    const auto offset = std::chrono::nanoseconds(m_offsetNs.load(std::memory_order_relaxed));
    return MachineClock::instance().wallTime() + std::chrono::duration_cast<TimePoint::duration>(offset);
}

int SystemClockSim::set(time_t seconds)
{
    const auto target = std::chrono::seconds(seconds);
    const auto machine = MachineClock::instance().wallTime().time_since_epoch();
    m_offsetNs.store(std::chrono::duration_cast<std::chrono::nanoseconds>(target - machine).count(),
                     std::memory_order_relaxed);
    return 0;
}
