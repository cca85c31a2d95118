// The one clock of the machines: wall-clock time, elapsed time and sleep, all at one time scale.
#include "fsm/MachineClock.h"

#include <QByteArray>

#include <atomic>
#include <thread>

namespace {

std::atomic<MachineClock*> installed{nullptr};

MachineClock& systemClock()
{
    static SystemMachineClock clock(SystemMachineClock::scaleFromEnvironment());
    return clock;
}

}  // namespace

QDateTime MachineClock::currentDateTime() const
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(wallTime().time_since_epoch());
    return QDateTime::fromMSecsSinceEpoch(ms.count());
}

MachineClock& MachineClock::instance()
{
    MachineClock* clock = installed.load(std::memory_order_acquire);
    return clock ? *clock : systemClock();
}

MachineClock* MachineClock::install(MachineClock* clock)
{
    return installed.exchange(clock, std::memory_order_acq_rel);
}

SystemMachineClock::SystemMachineClock(double scale)
    : m_scale(scale > 0 ? scale : 1.0), m_start(std::chrono::steady_clock::now())
{
}

double SystemMachineClock::scaleFromEnvironment()
{
    bool ok = false;
    const double scale = qEnvironmentVariable(SCALE_ENV).toDouble(&ok);
    return ok && scale > 0 ? scale : 1.0;
}

MachineClock::WallTime SystemMachineClock::wallTime() const
{
    const WallTime now = std::chrono::system_clock::now();
    if (m_scale == 1.0)
        return now;
    // The scaled part of the time since start is added to the system's own wall time.
    const auto real = std::chrono::steady_clock::now() - m_start;
    const auto gained = std::chrono::duration_cast<std::chrono::system_clock::duration>(real * (m_scale - 1.0));
    return now + gained;
}

std::chrono::nanoseconds SystemMachineClock::elapsed() const
{
    const auto real = std::chrono::steady_clock::now() - m_start;
    return std::chrono::duration_cast<std::chrono::nanoseconds>(real * m_scale);
}

void SystemMachineClock::sleep(std::chrono::milliseconds duration)
{
    if (duration.count() <= 0)
        return;
    std::this_thread::sleep_for(std::chrono::duration_cast<std::chrono::nanoseconds>(duration / m_scale));
}
