// A stopwatch on the machine clock that a machine starts to time its steps.
#pragma once

#include <QtGlobal>

#include <chrono>
#include <optional>

// Not running until started; measures milliseconds of the machine clock from the last start.
class StepTimer {
public:
    void start();
    // Milliseconds since the last start, and starts again from now; 0 when it was not running.
    qint64 restart();
    // Milliseconds since the last start; 0 when it was not running.
    qint64 elapsed() const;
    bool isValid() const { return m_start.has_value(); }

private:
    std::optional<std::chrono::nanoseconds> m_start;
};
