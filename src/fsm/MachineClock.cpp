// The one clock of the machines: wall-clock time, elapsed time and sleep, all at one time scale.
#include "fsm/MachineClock.h"

#include <QByteArray>

#include <atomic>
#include <cmath>
#include <thread>

namespace {

// Atomic so that instance() on any thread sees the clock that install() stored.
std::atomic<MachineClock*> installed{nullptr};

// Built on first use when no clock is installed. The scale is read from the environment once, and
// a value that does not parse falls back to 1.
MachineClock& systemClock()
{
    // The program refuses a scale outside the range before it starts; a test runs at 1 then.
    static SystemMachineClock clock(SystemMachineClock::scaleFromEnvironment().value_or(1.0));
    return clock;
}

}  // namespace

QDateTime MachineClock::currentDateTime() const
{
    // The time is truncated to whole milliseconds, QDateTime's resolution.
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

// A scale that is not positive, NaN included (NaN > 0 is false), becomes 1.
SystemMachineClock::SystemMachineClock(double scale)
    : m_scale(scale > 0 ? scale : 1.0), m_start(std::chrono::steady_clock::now())
{
}

std::optional<double> SystemMachineClock::parseScale(const QString& text, QString* error)
{
    bool ok = false;
    const double scale = text.toDouble(&ok);
    // isfinite rejects infinities and NaN before the range test.
    if (ok && std::isfinite(scale) && scale >= MIN_SCALE && scale <= MAX_SCALE)
        return scale;
    if (error)
        *error = QStringLiteral("the time scale must be a number from %1 to %2, not \"%3\"")
                     .arg(MIN_SCALE)
                     .arg(MAX_SCALE)
                     .arg(text);
    return std::nullopt;
}

std::optional<double> SystemMachineClock::scaleFromEnvironment(QString* error)
{
    const QString text = qEnvironmentVariable(SCALE_ENV);
    // An unset and an empty variable both give 1.
    if (text.isEmpty())
        return 1.0;
    const std::optional<double> scale = parseScale(text, error);
    // The name leads the reason, e.g. "OXEL_TIME_SCALE: the time scale must be a number from 0.001
    // to 1000, not "x"".
    if (!scale && error)
        error->prepend(QLatin1String(SCALE_ENV) + QStringLiteral(": "));
    return scale;
}

MachineClock::WallTime SystemMachineClock::wallTime() const
{
    const WallTime now = std::chrono::system_clock::now();
    // At exactly 1 the system time is returned with no steady-clock read.
    if (m_scale == 1.0)
        return now;
    // The scaled part of the time since start is added to the system's own wall time.
    const auto real = std::chrono::steady_clock::now() - m_start;
    // At scale 10, 2 s of real time since start adds 18 s to the system time. At 0.5 the same 2 s
    // subtracts 1 s.
    const auto gained = std::chrono::duration_cast<std::chrono::system_clock::duration>(real * (m_scale - 1.0));
    return now + gained;
}

std::chrono::nanoseconds SystemMachineClock::elapsed() const
{
    const auto real = std::chrono::steady_clock::now() - m_start;
    // At scale 10, 3 s of real time reads as 30 s elapsed.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(real * m_scale);
}

void SystemMachineClock::sleep(std::chrono::milliseconds duration)
{
    // A zero or negative duration returns at once without sleeping.
    if (duration.count() <= 0)
        return;
    // At scale 10, 1000 ms becomes 100 ms of real sleep.
    std::this_thread::sleep_for(std::chrono::duration_cast<std::chrono::nanoseconds>(duration / m_scale));
}
