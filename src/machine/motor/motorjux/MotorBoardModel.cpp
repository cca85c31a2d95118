// The motor board's behaviour as a simulation models it.
#include "machine/motor/motorjux/MotorBoardModel.h"

#include "Log.h"

#include <cstdlib>

namespace {
// Step durations are checked only for steps before the last one. The appended stop step may last 0
// seconds.
constexpr int MIN_STEP_SECONDS = 5;
constexpr int MAX_STEP_SECONDS = 900;
// A step speed outside this range is rejected, except 0, which stops the rotor.
constexpr int MIN_RPM = 390;
constexpr int MAX_RPM = 12100;
constexpr int INDEX_MS = 3000;
constexpr int ABORT_MS = 3000;
constexpr int STATUS_MS = 70;
// The model's times are counted in ticks of 100 ms, ten to a second.
constexpr int TICK_MS = 100;
constexpr int TICKS_PER_SECOND = 10;
}  // namespace

MotorBoardModel::MotorBoardModel(Host& host) : m_host(host) {}

void MotorBoardModel::indexRotor()
{
    // The index starts with seek status 4 and position 0. After INDEX_MS, indexCallback reports 5
    // and then 1.
    reportSeek(4, 0);
    m_host.startTimer(IndexTimer, INDEX_MS);
    m_seeking = true;
    m_indexed = false;
    m_position = 1;
}

void MotorBoardModel::seekTo(int target, int holdMs)
{
    DPRINTF(LogLevel::ALL, ": from/to = %d/%d\n", m_position, target);
    reportSeek(6, m_position);
    m_seeking = true;
    m_seekTarget = target;
    m_holdMs = holdMs;
    // Travel goes forward only, wrapping at one revolution. For example, from 1242 to 100 gives
    // forward = -1142 + 2048 = 906, so the timer is 2 × (906 + 250) = 2312 ms.
    int forward = target - m_position;
    if (forward < 0)
        forward += 2048;
    m_host.startTimer(PositionTimer, 2 * (forward + 250));
}

void MotorBoardModel::queryMotorStatus()
{
    m_host.startTimer(StatusTimer, STATUS_MS);
}

void MotorBoardModel::abort()
{
    reportAbort(2);
    // The run timer goes on: a run in progress keeps reporting after the abort.
    m_host.startTimer(AbortTimer, ABORT_MS);
}

void MotorBoardModel::runSequence(const RunSeq& sequence)
{
    // An invalid sequence gets run status 0 with parameter 4 and changes no run state, so a run
    // already going on continues.
    if (!validateSequence(sequence)) {
        reportRun(0, 4, 0);
        return;
    }
    m_atSpeedPending = false;
    m_spinning = true;
    m_indexed = false;
    m_stepIndex = 0;
    // The 1 ms timer makes the first runCallback report step 0 at once.
    m_host.startTimer(RunTimer, 1);
}

void MotorBoardModel::fired(Timer timer)
{
    switch (timer) {
    case IndexTimer:
        indexCallback();
        break;
    case PositionTimer:
        positionCallback();
        break;
    case RunTimer:
        runCallback();
        break;
    case AbortTimer:
        abortCallback();
        break;
    case StatusTimer:
        motorStatusCallback();
        break;
    // TIMER_COUNT is not a timer; it is listed only so that the switch names every enumerator.
    case TIMER_COUNT:
        break;
    }
}

bool MotorBoardModel::validateSequence(const RunSeq& sequence)
{
    m_sequenceValid = true;
    m_stepCount = 0;
    const int given = sequence.count;
    // An out-of-range count returns before m_steps is touched, and m_stepCount stays 0.
    if (given < 1 || given > RunSeq::MAX_STEPS) {
        DPRINTF(LogLevel::WARN, "ERROR: FakeMotor::validateSequence: invalid number of steps: %d\r\n", given);
        m_sequenceValid = false;
        return false;
    }
    for (RunStep& step : m_steps)
        step = RunStep{};
    for (int i = 0; i < given; ++i)
        m_steps[i] = sequence.steps[i];
    int count = given;
    // A sequence that does not end at 0 RPM gets a zero stop step. That is why m_steps has one
    // slot more than MAX_STEPS.
    if (m_steps[count - 1].rpm != 0)
        m_steps[count++] = RunStep{};
    DPRINTF(LogLevel::ALL, ": step count = %d\r\n", count);
    for (int i = 0; i < count; ++i)
        DPRINTF(LogLevel::ALL, ":  step %d: %5d RPM for %3d seconds\r\n", i + 1, m_steps[i].rpm, m_steps[i].seconds);

    int previousRpm = 0;
    for (int i = 0; i < count; ++i) {
        const int number = i + 1;
        const int seconds = m_steps[i].seconds;
        const int rpm = m_steps[i].rpm;
        // Every check logs and marks the sequence invalid but does not stop, so one call logs
        // every fault.
        if (i < count - 1 && (seconds < MIN_STEP_SECONDS || seconds > MAX_STEP_SECONDS)) {
            DPRINTF(LogLevel::WARN, "ERROR: invalid time in step %d: %d seconds\r\n", number, seconds);
            m_sequenceValid = false;
        }
        if (rpm != 0 && (rpm < MIN_RPM || rpm > MAX_RPM)) {
            DPRINTF(LogLevel::WARN, "ERROR: invalid RPM in step %d: %d RPM\r\n", number, rpm);
            m_sequenceValid = false;
        }
        // Speeds may only rise. After a 0 RPM step, previousRpm becomes 0, so any speed may follow
        // it.
        if (rpm != 0 && rpm < previousRpm) {
            DPRINTF(LogLevel::WARN, "ERROR: controlled deceleration not supported: step %d: %d RPM from %d RPM\r\n",
                    number, rpm, previousRpm);
            m_sequenceValid = false;
        }
        previousRpm = rpm;
    }
    if (m_sequenceValid)
        m_stepCount = count;
    return m_sequenceValid;
}

void MotorBoardModel::indexCallback()
{
    m_seeking = false;
    reportSeek(5, m_position);
    m_indexed = true;
    reportSeek(1, m_position);
}

void MotorBoardModel::positionCallback()
{
    m_position = m_seekTarget;
    // The last seek report shows the phase. Status 6 comes from seekTo, so this is the end of the
    // travel. Otherwise it is the end of the hold, whose last report was status 1.
    if (m_seekReport.status == 6) {
        // The travel ended: report the target reached, then hold it for the hold time.
        m_seeking = false;
        reportSeek(7, m_seekTarget);
        m_holding = true;
        reportSeek(1, m_position);
        m_host.startTimer(PositionTimer, m_holdMs);
    } else {
        m_holding = false;
        reportSeek(9, m_seekTarget);
    }
}

void MotorBoardModel::runCallback()
{
    // Each step takes two timer firings. The first reports status 2 and waits out the
    // acceleration. The second reports status 3, waits out the step's duration, and moves on.
    if (m_atSpeedPending) {
        reportRun(3, m_stepIndex, 0);
        const int seconds = m_steps[m_stepIndex].seconds;
        // The zero-second stop step still waits one tick, because a zero delay is never used.
        m_host.startTimer(RunTimer, seconds > 0 ? seconds * 1000 : TICK_MS);
        ++m_stepIndex;
        m_atSpeedPending = false;
    } else if (m_stepIndex < m_stepCount) {
        // Ticks are rounded to seconds: 3401 ticks give (3401 + 5) / 10 = 340.
        const int remaining = (cycleTime() + 5) / 10;
        DPRINTF(LogLevel::ALL, ": runStatus.param2 = %d", remaining);
        reportRun(2, m_stepIndex, remaining);
        const int accelMs = accelTime() * TICK_MS;
        m_host.startTimer(RunTimer, accelMs > 0 ? accelMs : 1);
        m_atSpeedPending = true;
    } else {
        reportRun(1, 0, 0);
        m_spinning = false;
    }
}

void MotorBoardModel::abortCallback()
{
    m_holding = false;
    m_spinning = false;
    m_seeking = false;
    reportAbort(1);
}

void MotorBoardModel::motorStatusCallback()
{
    m_statusReport.position = uint16_t(m_position);
    // These are the flag bits of MotorStatusPacket. For example, indexed and holding gives 1 + 8 =
    // 9.
    m_statusReport.flags = uint16_t(int(m_indexed) | int(m_spinning) * 2 | int(m_seeking) * 4 | int(m_holding) * 8);
    Packet packet;
    fillPacket(&packet, MotorBoardPacket::MOTOR_STATUS, m_statusReport);
    m_host.report(packet);
}

int MotorBoardModel::accelTicks(int step) const
{
    const int to = m_steps[step].rpm;
    const int from = step > 0 ? m_steps[step - 1].rpm : 0;
    // This is a ceiling division by accel. From 0 to 5000 RPM, 4999 / 55 + 1 = 91 ticks. Equal
    // speeds still count 1 tick, because -1 / 55 truncates to 0.
    return (std::abs(to - from) - 1) / accel + 1;
}

int MotorBoardModel::accelTime() const
{
    return hasCurrentStep() ? accelTicks(m_stepIndex) : 0;
}

int MotorBoardModel::cycleTime() const
{
    int ticks = 0;
    // For the profile of 15 s at 5000 and 285 s at 11000 with a stop step, this gives (91 + 150) +
    // (110 + 2850) + (200 + 0) = 3401 ticks.
    for (int step = m_stepIndex; step < m_stepCount; ++step)
        ticks += accelTicks(step) + m_steps[step].seconds * TICKS_PER_SECOND;
    return ticks;
}

int MotorBoardModel::cruiseTime() const
{
    return hasCurrentStep() ? m_steps[m_stepIndex].seconds * TICKS_PER_SECOND : 0;
}

void MotorBoardModel::reportSeek(int status, int position)
{
    // The last report stays in m_seekReport, where positionCallback reads its status.
    m_seekReport.status = uint16_t(status);
    m_seekReport.position = uint16_t(position);
    Packet packet;
    fillPacket(&packet, MotorBoardPacket::SEEK_STATUS, m_seekReport);
    m_host.report(packet);
}

void MotorBoardModel::reportRun(int status, int param, int remaining)
{
    m_runReport.status = uint16_t(status);
    m_runReport.param = uint16_t(param);
    m_runReport.remaining = uint16_t(remaining);
    Packet packet;
    fillPacket(&packet, MotorBoardPacket::RUN_STATUS, m_runReport);
    m_host.report(packet);
}

void MotorBoardModel::reportAbort(int status)
{
    m_abortReport.status = uint16_t(status);
    Packet packet;
    fillPacket(&packet, MotorBoardPacket::ABORT, m_abortReport);
    m_host.report(packet);
}
