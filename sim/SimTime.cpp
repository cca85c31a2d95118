// The simulator's time scale.
#include "SimTime.h"

#include <atomic>
#include <cmath>

namespace {
std::atomic<double> timeScale{1.0};
}

void SimTime::setScale(double factor)
{
    // A factor of zero or below is ignored, and so is NaN, since the comparison is false; the old
    // scale holds.
    if (factor > 0)
        timeScale.store(factor);
}

double SimTime::scale()
{
    return timeScale.load();
}

std::chrono::milliseconds SimTime::scaled(std::chrono::milliseconds duration)
{
    // Board time is divided by the scale and rounded: 1500 ms at scale 10 gives 150 ms, and at
    // scale 4 gives 375 ms.
    return std::chrono::milliseconds(std::llround(double(duration.count()) / timeScale.load()));
}
