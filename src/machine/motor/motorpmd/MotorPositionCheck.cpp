// Decides that a decelerating rotor has come to rest.
#include "machine/motor/motorpmd/MotorPositionCheck.h"

#include <cstdlib>

void MotorPositionCheck::init(const char* name_, int tolerance_, float holdTime_)
{
    name = name_;
    tolerance = tolerance_;
    holdTime = holdTime_;
}

void MotorPositionCheck::initPositionAndTime(int position, float time)
{
    lastPosition = position;
    lastTime = time;
}

bool MotorPositionCheck::stopped(int position, float time)
{
    // Computed in long long, so the difference of two extreme int positions cannot overflow.
    const long long moved = std::llabs(static_cast<long long>(position) - lastPosition);
    if (moved > tolerance) {
        lastPosition = position;
        lastTime = time;
        return false;
    }
    // With tolerance 1 and holdTime 2, samples 100, 101, 100 keep the reference at 100, and the
    // rotor counts as stopped once 2 s have passed since the reference was set.
    return time - lastTime >= holdTime;
}
