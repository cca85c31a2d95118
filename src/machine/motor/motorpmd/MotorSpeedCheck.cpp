// Judges the rotor's speed from the chip's position and time samples.
#include "machine/motor/motorpmd/MotorSpeedCheck.h"

#include "Log.h"
#include "machine/config/SimpleXml.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {
// Seconds of one chip cycle.
constexpr float CYCLE_SECONDS = 5.12e-5f;
// 15 s of chip cycles.
constexpr float PAUSE_CYCLES = 292968.75f;
// The window's log line stays below this many bytes; speeds that do not fit are left out.
constexpr int LINE_LIMIT = 1024;
}  // namespace

const char* MotorSpeedCheck::resultText(int result)
{
    static const char* const texts[] = {"OK ", "OVERSPEED ", "UNDERSPEED ", "UNCHECKED ",
                                        "QUESTIONABLE - UNDER ", "QUESTIONABLE - OVER ", "WAITING "};
    // Any value outside OK..WAITING gives an empty text instead of reading past the table.
    return result >= 0 && result <= WAITING ? texts[result] : "";
}

void MotorSpeedCheck::init(const char* name_, float revPerSecond, float toleranceRpm, SimpleXml* configuration)
{
    name = name_;
    // The band is in RPM: 50 rev/s with a tolerance of 100 gives nominal 3000, upper 3100 and
    // lower 2900.
    nominalRpm = revPerSecond * 60;
    upperRpm = nominalRpm + toleranceRpm;
    lowerRpm = nominalRpm - toleranceRpm;
    lastResult = OK;
    checking = false;
    waitUntil = 0;
    confirmCount = 0;
    latestRpm = 0;
    windowSize = configuration ? configuration->integerValue(QStringLiteral("motor.speed.window.size"), 20) : 20;
    if (windowSize < MIN_WINDOW) {
        LOG_CON_FILE(LogLevel::WARN, QStringLiteral("motor.speed.window.size %1 is below %2: %2 is used")
                                         .arg(windowSize).arg(MIN_WINDOW));
        windowSize = MIN_WINDOW;
    }
    DPRINTF(LogLevel::DEBUG, ": %s: nominal/upper/lower = %.1f/%.1f/%.1f, window = %d\n", name, nominalRpm,
            upperRpm, lowerRpm, windowSize);
    // The window starts full of the nominal speed, so early averages lean toward nominal.
    resetSpeedList();
}

void MotorSpeedCheck::initPositionAndTime(int position, unsigned chipTime)
{
    lastPosition = position;
    lastTime = chipTime;
    resetSpeedList();
    // Results read UNCHECKED until startChecking is called. confirmCount is not cleared here, only
    // in init.
    checking = false;
    lastResult = OK;
}

void MotorSpeedCheck::resetSpeedList()
{
    speeds.clear();
    for (int i = 0; i < windowSize; ++i)
        speeds.append(nominalRpm);
}

void MotorSpeedCheck::recordSpeed(float rpm)
{
    speeds.append(rpm);
    while (speeds.size() > windowSize)
        speeds.removeFirst();
}

int MotorSpeedCheck::monitorSpeed(int position, unsigned chipTime)
{
    // Two samples of the same chip cycle give no speed: the sample is left out.
    if (chipTime == lastTime) {
        DPRINTF(LogLevel::DEBUG, ": %s: same chip time %u twice: sample skipped\n", name, chipTime);
        return lastResult;
    }
    // The difference is taken in unsigned 32-bit arithmetic and read back as signed, so a counter
    // wrapping from 2147483647 to -2147483648 gives +1 count. 2048 counts make one revolution.
    const float revolutions = float(int32_t(uint32_t(position) - uint32_t(lastPosition))) * (1.0f / 2048);
    // Unsigned subtraction also survives the cycle counter's wrap: 0xFFFFFFF0 to 0x10 is 32
    // cycles. For example, 1024 counts over 10000 cycles is 0.5 rev in 0.512 s, about 58.6 RPM.
    const float seconds = float(uint32_t(chipTime - lastTime)) * CYCLE_SECONDS;
    latestRpm = std::fabs(revolutions / seconds * 60);
    lastPosition = position;
    lastTime = chipTime;
    DPRINTF(LogLevel::DEBUG, ": %s: current/delay  %u/%u\n", name, lastTime, waitUntil);
    // Speeds enter the window only while judging and after any pause has ended. Otherwise they are
    // only logged.
    if (checking && lastTime >= waitUntil)
        recordSpeed(latestRpm);
    else
        DPRINTF(LogLevel::DEBUG, ": %s: speed = %7.1f\n", name, latestRpm);
    lastResult = checkSpeed();
    if (lastResult == OVERSPEED || lastResult == UNDERSPEED || lastResult == QUESTIONABLE_UNDER
        || lastResult == QUESTIONABLE_OVER)
        logWindow(lastResult);
    DPRINTF(LogLevel::DEBUG, ": %s: check: %s\n", name, resultText(lastResult));
    return lastResult;
}

void MotorSpeedCheck::logWindow(int result) const
{
    QByteArray line(resultText(result));
    for (const float speed : speeds) {
        char entry[48];
        const int length = std::snprintf(entry, sizeof entry, "%7.1f, ", double(speed));
        // Entries stop before the line would reach LINE_LIMIT bytes, so the newest speeds are the
        // ones left out.
        if (length < 0 || line.size() + qsizetype(std::strlen(entry)) >= LINE_LIMIT)
            break;
        line.append(entry);
    }
    LOG_CON_FILE(LogLevel::DEBUG, QString::fromLatin1(line));
}

int MotorSpeedCheck::checkSpeed()
{
    // The decision depends on the previous sample's result, read before anything changes.
    const int previous = lastResult;
    if (!checking)
        return UNCHECKED;
    if (lastTime < waitUntil)
        return WAITING;
    // MIN_WINDOW guarantees at least two entries, so newest - 1 is a valid index.
    const qsizetype newest = speeds.size() - 1;
    if (previous == QUESTIONABLE_UNDER) {
        DPRINTF(LogLevel::DEBUG, "Q-UNDER Correction\n");
        // A dip followed by a rebound above nominal counts as one glitch: with nominal 3000 and
        // lower 2900, a window ending 2850, 3050 has both set to 3000 before averaging.
        if (speeds[newest] > nominalRpm && speeds[newest - 1] < lowerRpm) {
            DPRINTF(LogLevel::DEBUG, " -- CORRECTING QUESTIONABLE-UNDER\n");
            speeds[newest] = speeds[newest - 1] = nominalRpm;
        }
    } else if (previous == QUESTIONABLE_OVER) {
        DPRINTF(LogLevel::DEBUG, "Q-OVER Correction\n");
        if (speeds[newest] < nominalRpm && speeds[newest - 1] > upperRpm) {
            DPRINTF(LogLevel::DEBUG, " -- CORRECTING QUESTIONABLE-OVER\n");
            speeds[newest] = speeds[newest - 1] = nominalRpm;
        }
    }
    float sum = 0;
    for (const float speed : speeds)
        sum += speed;
    const float average = sum / float(speeds.size());
    DPRINTF(LogLevel::DEBUG, ": %s: avgSpeed = %7.1f\n", name, average);
    if (average < lowerRpm) {
        if (previous == QUESTIONABLE_UNDER) {
            // One counter counts down for under and up for over. From 0, the third confirming
            // average (-1, -2, -3) reports UNDERSPEED, and the first two each start a pause.
            if (--confirmCount < -2)
                return UNDERSPEED;
            return startPause();
        }
        // A questionable result only follows OK. After WAITING or any other result, a bad average
        // first gives OK, and the next one makes it questionable.
        return previous == OK ? QUESTIONABLE_UNDER : OK;
    }
    if (average > upperRpm) {
        if (previous == QUESTIONABLE_OVER) {
            if (++confirmCount > 2)
                return OVERSPEED;
            return startPause();
        }
        return previous == OK ? QUESTIONABLE_OVER : OK;
    }
    return OK;
}

int MotorSpeedCheck::startPause()
{
    // Saturated at the counter's end rather than converted out of range.
    const float end = float(lastTime) + PAUSE_CYCLES;
    // PAUSE_CYCLES times 51.2 us is 15 s. A pause starting within that span of the counter's top
    // ends at UINT32_MAX.
    waitUntil = end >= 4294967296.0f ? UINT32_MAX : uint32_t(end);
    resetSpeedList();
    return WAITING;
}
