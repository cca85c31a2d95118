// The one clock of the machines: wall-clock time, elapsed time and sleep, all at one time scale.
#pragma once

#include <QDateTime>
#include <QString>

#include <chrono>
#include <optional>

// What every machine, the framework and the countdown read for time. The program uses the system
// clock at the scale of OXEL_TIME_SCALE; a test installs a clock of its own and advances it.
class MachineClock {
public:
    using WallTime = std::chrono::system_clock::time_point;

    virtual ~MachineClock() = default;

    // Wall-clock time: follows changes of the system clock.
    virtual WallTime wallTime() const = 0;
    // Monotonic time since an arbitrary start.
    virtual std::chrono::nanoseconds elapsed() const = 0;
    // Blocks the calling thread for `duration` of this clock's time.
    virtual void sleep(std::chrono::milliseconds duration) = 0;

    QDateTime currentDateTime() const;

    // The installed clock; the system clock until a test installs another.
    static MachineClock& instance();
    // Makes `clock` the installed one and returns the one it replaces; null restores the system
    // clock. The caller keeps ownership.
    static MachineClock* install(MachineClock* clock);
};

// The system's clocks run `scale` times faster: at 10, a 1 s sleep takes 0.1 s and the wall clock
// gains 10 s for each real second, while a setting of the system clock shifts it as it is.
class SystemMachineClock final : public MachineClock {
public:
    static constexpr const char* SCALE_ENV = "OXEL_TIME_SCALE";
    // The scales the clocks run at. Outside them a sleep or an elapsed time no longer fits the
    // clocks' integer nanoseconds.
    static constexpr double MIN_SCALE = 0.001;
    static constexpr double MAX_SCALE = 1000;

    explicit SystemMachineClock(double scale);
    // `text` as a scale: a number from MIN_SCALE to MAX_SCALE. Anything else (not a number, an
    // infinity, NaN, out of range) gives nothing, with the reason in `error` when given.
    static std::optional<double> parseScale(const QString& text, QString* error = nullptr);
    // The scale of OXEL_TIME_SCALE: 1 when it is unset or empty, else as parseScale.
    static std::optional<double> scaleFromEnvironment(QString* error = nullptr);

    WallTime wallTime() const override;
    std::chrono::nanoseconds elapsed() const override;
    void sleep(std::chrono::milliseconds duration) override;
    double scale() const { return m_scale; }

private:
    const double m_scale;
    const std::chrono::steady_clock::time_point m_start;
};
