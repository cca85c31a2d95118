// The rotor as the simulated motion chip moves it: profile, position, index capture, status.
#include "boards/SimChipRotor.h"

#include <algorithm>
#include <cmath>

namespace {
// Chip velocities and accelerations carry 16 fractional bits, so dividing by 65536 gives counts,
// or counts per cycle.
constexpr double FRACTION = 65536.0;
// Substep of the integration, cycles (about 1 ms).
constexpr double STEP_CYCLES = 20;
// Largest number of substeps of one advance; a longer advance takes longer substeps.
constexpr double MAX_STEPS = 200000;

// Converts a chip value to counts; for example 98304 becomes 1.5 and -65536 becomes -1.
double counts(int32_t chipValue)
{
    return chipValue / FRACTION;
}

// For example, 1000 rpm is 1000 / 60 × 2048 × 51.2e-6, about 1.748 counts per cycle.
double rpmToCountsPerCycle(double rpm)
{
    return rpm / 60.0 * SimChipRotor::COUNTS_PER_REVOLUTION * SimChipRotor::CYCLE_SECONDS;
}

// Gives the revolution a count offset falls in, rounding toward minus infinity so that -1 lies in
// turn -1 and 2048 in turn 1.
int floorDiv(double value)
{
    return int(std::floor(value / SimChipRotor::COUNTS_PER_REVOLUTION));
}

}  // namespace

// Copies the buffered profile into the active one. Any buffered stop is consumed, so it acts on
// this update only. Stop mode 1 zeroes the velocity at once; mode 2 leaves it to fall at the
// deceleration.
void SimChipRotor::update()
{
    const int stop = buffered.stop;
    buffered.stop = 0;
    active = buffered;
    if (stop == 1)
        velocity = 0;
    if (stop != 0) {
        // A stop holds the velocity profile at 0: smooth at the deceleration, or at once.
        active.velocityMode = true;
        active.velocity = 0;
    }
    // Every update restarts the profile, even with unchanged values, so its end raises the
    // motion-complete event again.
    moving = true;
}

// Moves the rotor, the commanded position and the index mark by the same shift, so the position
// error and the index phase are kept. In position mode the target moves too, so the remaining
// distance is unchanged. For example, position 100.7 set to 0 gives shift -100 and position 0.7,
// keeping the fraction.
void SimChipRotor::setActualPosition(int32_t newPosition)
{
    const double shift = newPosition - std::floor(position);
    position += shift;
    commanded += shift;
    indexChipPosition += shift;
    if (!active.velocityMode)
        active.position = int32_t(active.position + shift);
}

// The speed offset pushes the target away from zero in its own direction. With a 1000 rpm offset,
// 10 counts a cycle becomes about 11.748 and -10 becomes about -11.748. A zero target stays zero,
// so a stop still ends.
double SimChipRotor::targetVelocity() const
{
    const double target = counts(active.velocity);
    if (target == 0)
        return 0;
    return target + (target > 0 ? 1 : -1) * rpmToCountsPerCycle(speedOffsetRpm);
}

void SimChipRotor::setOutputOn(bool on)
{
    outputOn = on;
    if (!on)
        stopHere();
}

void SimChipRotor::setStandingEvents(uint16_t bits)
{
    standingEvents = bits;
    events |= bits;
}

// Before any index crossing this returns the initial 0.
int32_t SimChipRotor::readCapture()
{
    captureArmed = true;
    return capture;
}

// Splits the time into substeps of 20 cycles, or longer ones when cycles / 200000 exceeds 20. For
// example, 50 cycles run as 20, 20 and 10, and 10,000,000 cycles run as 200 substeps of 50. The
// error limit is checked after each substep. Zero or negative time changes nothing, not even the
// standing events.
void SimChipRotor::advance(double cycles)
{
    if (cycles <= 0)
        return;
    events |= standingEvents;
    const double size = std::max(STEP_CYCLES, cycles / MAX_STEPS);
    while (cycles > 0) {
        const double now = std::min(size, cycles);
        step(now);
        if (std::fabs(commanded - position) > errorLimit)
            events |= EVENT_MOTION_ERROR;
        cycles -= now;
    }
}

// Snapping the commanded position to the rotor clears the position error.
void SimChipRotor::stopHere()
{
    velocity = 0;
    commanded = position;
    if (moving)
        finishMove();
}

void SimChipRotor::step(double cycles)
{
    if (!moving)
        return;
    if (!outputOn) {
        stopHere();
        return;
    }
    // The velocity ramps up at the acceleration while its magnitude grows, and down at the
    // deceleration otherwise. It is clamped at the target, and the distance is the substep's
    // average velocity times its length. For example, from 0 toward 2 with 0.01 counts per cycle²
    // over 20 cycles, the velocity becomes 0.2 and the commanded position moves 2 counts.
    if (active.velocityMode) {
        const double target = targetVelocity();
        const bool faster = std::fabs(target) > std::fabs(velocity);
        const double rate = counts(faster ? active.acceleration : active.deceleration) * cycles;
        const double before = velocity;
        velocity = target > velocity ? std::min(target, velocity + rate) : std::max(target, velocity - rate);
        command((before + velocity) / 2 * cycles);
        peakRpm = std::max(peakRpm, rpm());
        // A velocity move ends only once both the target and the velocity are zero, that is after
        // a stop or a zero velocity.
        if (velocity == 0 && target == 0)
            finishMove();
        return;
    }
    // Measured from the commanded position, not the rotor, so a stalled rotor leaves the profile
    // unchanged.
    const double remaining = active.position - commanded;
    const double direction = remaining < 0 ? -1 : 1;
    const double speed = std::fabs(velocity);
    const double deceleration = counts(active.deceleration);
    const double maxSpeed = std::fabs(counts(active.velocity));
    // The stopping distance is v²/2d; with no deceleration set it counts as 0.
    const double stopping = deceleration > 0 ? speed * speed / (2 * deceleration) : 0;
    double next = speed;
    // Braking starts once the remaining distance is within the stopping distance plus one substep
    // at the current speed. For example, speed 2 and deceleration 0.1 over 20 cycles gives a
    // stopping distance of 20 and a threshold of 60.
    if (std::fabs(remaining) <= stopping + speed * cycles)
        next = std::max(0.0, speed - deceleration * cycles);
    else
        next = std::min(maxSpeed, speed + counts(active.acceleration) * cycles);
    const double travel = (speed + next) / 2 * cycles;
    // Lands exactly on the target when this substep's travel would reach it, or when the speed has
    // run out less than a count short.
    if (travel >= std::fabs(remaining) || (next == 0 && std::fabs(remaining) < 1)) {
        command(remaining);
        velocity = 0;
        // A stalled rotor has not got there: the move stays incomplete.
        if (!stalled)
            finishMove();
        return;
    }
    velocity = direction * next;
    command(direction * travel);
}

void SimChipRotor::command(double distance)
{
    commanded += distance;
    if (!stalled)
        moveTo(commanded);
}

// Positions are measured from the index mark so that turn boundaries fall on marks; differing
// turns mean a mark was passed. Only the first crossing is captured, and capture stays disarmed
// until the capture is read. Moving forward, the mark is at the start of the later turn; moving
// back, at the start of the earlier one. For example, with index 700, 2700 to 2800 gives turns 0
// and 1 and a capture of 2748; 2800 to 2700 gives 2748 too.
void SimChipRotor::moveTo(double target)
{
    const double before = position;
    position = target;
    if (indexLost)
        return;
    const int beforeTurn = floorDiv(before - indexChipPosition);
    const int afterTurn = floorDiv(position - indexChipPosition);
    if (beforeTurn == afterTurn || !captureArmed)
        return;
    captureArmed = false;
    const int crossed = target > before ? beforeTurn + 1 : beforeTurn;
    capture = int32_t(std::lround(indexChipPosition + double(crossed) * COUNTS_PER_REVOLUTION));
    events |= EVENT_CAPTURE;
}

// A position move reports the rotor's rest point from the index, wrapped into 0 to 2047. For
// example, position 600.3 with index 700 gives -100, which becomes 1948. A velocity run reports a
// spin only if its peak reached SPIN_RPM.
void SimChipRotor::finishMove()
{
    moving = false;
    events |= EVENT_MOTION_COMPLETE;
    if (!active.velocityMode) {
        if (positionReached) {
            const double fromIndex = std::fmod(std::floor(position) - indexChipPosition, COUNTS_PER_REVOLUTION);
            positionReached(int(fromIndex < 0 ? fromIndex + COUNTS_PER_REVOLUTION : fromIndex));
        }
    } else if (peakRpm >= SPIN_RPM) {
        peakRpm = 0;
        if (runCompleted)
            runCompleted();
    }
}

int32_t SimChipRotor::actualPosition() const
{
    return int32_t(int64_t(std::floor(position)));
}

// Both positions are floored before the difference is taken.
int32_t SimChipRotor::positionError() const
{
    return int32_t(int64_t(std::floor(commanded)) - actualPosition());
}

// At-max-velocity needs an exact match; the clamp in step makes the velocity equal the target once
// it gets there.
uint16_t SimChipRotor::activityStatus() const
{
    uint16_t status = 0;
    if (!moving)
        status |= MOTION_COMPLETE;
    if (moving && active.velocityMode && velocity != 0 && velocity == targetVelocity())
        status |= AT_MAX_VELOCITY;
    return status;
}

// A stalled rotor reads 0 even while the profile velocity runs on. For example, about 1.748 counts
// a cycle gives 1000 rpm.
double SimChipRotor::rpm() const
{
    if (stalled)
        return 0;
    return std::fabs(velocity) / CYCLE_SECONDS / COUNTS_PER_REVOLUTION * 60.0;
}
