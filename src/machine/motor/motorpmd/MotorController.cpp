// The rotor drive on the motion chip: configuration, chip commands, sequences and arithmetic.
#include "machine/motor/motorpmd/MotorController.h"

#include "Log.h"
#include "machine/config/Config.h"
#include "machine/motor/motorpmd/PmdBatchCommand.h"
#include "machine/motor/motorpmd/PmdInitList.h"
#include "machine/motor/motorpmd/PmdSio.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// The low and high default sets differ only in their first value, kp; kHold also falls back to the
// high set.
const QString PID_DEFAULT_LOW = QStringLiteral("0x1000, 0x07d0, 0x001e,     0xbfff,0x0000, 0x0000, 0x000003e8, 0x0000");
const QString PID_DEFAULT_HIGH = QStringLiteral("0x00f0, 0x07d0, 0x001e,     0xbfff,0x0000, 0x0000, 0x000003e8, 0x0000");
constexpr int COUNTS = Motor::COUNTS_PER_REVOLUTION;
// Mask for the position within one revolution; the masking in calculateTargetPosition needs COUNTS
// to be a power of two.
constexpr int LOW_BITS = COUNTS - 1;

}  // namespace

namespace {

// Seconds since the epoch with a nanosecond fraction; this is the clock used when the constructor
// is given none.
double realTime()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

}  // namespace

MotorController::MotorController(Clock clock_, Clock linkClock_)
    : clock(clock_ ? std::move(clock_) : Clock(realTime)), linkClock(std::move(linkClock_))
{
    // The state machine reads the same clock, so mode start times and elapsed seconds share one
    // time base.
    mcstate.clock = clock;
    // Starting the end time at the current time makes runTimeRemaining read 0 until a run sets it.
    endTime.store(now());
}

MotorController::~MotorController()
{
    delete sio;
}

PmdBatchCommand& MotorController::cmdInitialize()
{
    return PmdInitList::batch();
}

bool MotorController::init()
{
    // Configuration comes first, because the speeds, ramps and coefficient sets used below are
    // read from it.
    getConfigurationValues();
    sio = new PmdSio(LINK_NAME, PORT, linkClock);
    sio->start();
    initCommandSequences();
    initFsm();
    DPRINTF(LogLevel::DEBUG, ": speeds(mix/spin/chk): %0.1f/%0.1f/%0.1f  ramps(mix/spin): %0.1f/%0.1f\n", mixSpeed,
            spinSpeed, checkSpeed, mixRampTime, spinRampTime);
    // Marks start-up as a Reinitialize so that commandComplete(Reinitialize) matches lastCommand
    // instead of raising the wrong-command fault.
    lastCommand.store(Reinitialize);
    initPmdController();
    return true;
}

void MotorController::getConfigurationValues()
{
    const auto number = [this](const char* key, double fallback) {
        return config ? config->doubleValue(QString::fromLatin1(key), fallback) : fallback;
    };
    mixSpeed = float(number("motor.mix.speed", 5000));
    mixHoldTime = float(number("motor.mix.holdTime", 15));
    mixCheckDelay = float(number("motor.mix.checkDelay", 10));
    spinSpeed = float(number("motor.spin.speed", 11000));
    spinHoldTime = float(number("motor.spin.holdTime", 285));
    spinCheckDelay = float(number("motor.spin.checkDelay", 30));
    checkSpeed = float(number("motor.speedCheck.speed", 5000));
    checkHoldTime = float(number("motor.speedCheck.holdTime", 30));
    checkCheckDelay = float(number("motor.speedCheck.checkDelay", 10));
    // Speeds are divided by the factor before the ramp times are derived, so the ramps scale with
    // them; a factor of 2 turns the spin speed of 11000 into 5500.
    const double factor = number("motor.speedFactor", 1);
    mixSpeed = float(mixSpeed / factor);
    spinSpeed = float(spinSpeed / factor);
    checkSpeed = float(checkSpeed / factor);

    mixRampTime = mixSpeed / ACCELERATION_RPM;
    spinRampTime = spinSpeed / ACCELERATION_RPM;
    // The stop ramp is timed from the spin speed at the deceleration rate.
    stopRampTime = spinSpeed / DECELERATION_RPM;
    checkRampTime = checkSpeed / ACCELERATION_RPM;
    DPRINTF(LogLevel::DEBUG, ": speeds: mix/spin/chk = %0.1f/%0.1f/%0.1f\n", mixSpeed, spinSpeed, checkSpeed);
    DPRINTF(LogLevel::DEBUG, ": ramps: mix/spin/stop = %0.1f/%0.1f/%0.1f\n", mixRampTime, spinRampTime, stopRampTime);

    const auto text = [this](const char* key, const QString& fallback) {
        return config ? config->stringValue(QString::fromLatin1(key), fallback) : fallback;
    };
    // A text that fails to parse only logs a warning and leaves the set as it was, which on the
    // first init is all zeros.
    kLowSpeed.fromString("kLowSpeed", text("motor.controller.kLowSpeed", PID_DEFAULT_LOW));
    kHighSpeed.fromString("kHighSpeed", text("motor.controller.kHighSpeed", PID_DEFAULT_HIGH));
    kHold.fromString("kHold", text("motor.controller.kHold", PID_DEFAULT_HIGH));
    const struct {
        const char* label;
        const KSet& set;
    } sets[] = {{"low ", kLowSpeed}, {"high", kHighSpeed}, {"hold", kHold}};
    // Printed to stderr whatever the log level.
    for (const auto& set : sets)
        std::fprintf(stderr, "MotorController::getConfigurationValues: %4s: %s\n", set.label,
                     CSTR(set.set.toString()));
    // A scalar of 1 gives a position error limit of 1000000.
    setPositionErrorScalar(1);
}

void MotorController::initCommandSequences()
{
    // The same seven coefficient commands go into three sequences by pointer, so whichever KSet
    // setPIDCoefficients applied last is what each of those sequences carries.
    PmdCommand* const loop[] = {&cmdKp, &cmdKd, &cmdKi, &cmdKout, &cmdKvff, &cmdKaff, &cmdIlimit};
    const auto appendLoop = [&loop](PmdCmdSequence& sequence) {
        for (PmdCommand* command : loop)
            sequence.init({command});
    };
    seqInitialize.init({&cmdInitialize()});
    seqSetActualPosition.init({&cmdSetActualPosition});
    seqGetActualPosition.init({&cmdGetActualPosition});
    // The event status tells whether the index was captured since the last read; the reset clears
    // that bit together with the read, which re-arms the capture.
    seqGetCaptureValue.init({&cmdGetEventStatus, &cmdGetCaptureValue, &cmdResetEventStatus});
    seqSetPositionErrorLimit.init({&cmdSetPositionErrorLimit});
    seqEnable.init({&cmdResetEventStatus, &cmdSetOperatingMode});
    seqDisable.init({&cmdResetEventStatus, &cmdSetOperatingMode, &cmdSetProfileMode, &cmdSetVelocity, &cmdUpdate});
    seqGetMotionStatus.init({&cmdGetActivityStatus, &cmdGetActualPosition, &cmdGetPositionError});
    seqGetRunStatus.init({&cmdGetEventStatus, &cmdGetActivityStatus, &cmdGetPositionError, &cmdGetActualPosition,
                          &cmdGetTime});
    // Ramp up is assembled in three parts: profile setup, the loop coefficients, then bias, update
    // and reads of position and time.
    seqRampUp.init({&cmdSetProfileMode, &cmdResetEventStatus, &cmdSetVelocity, &cmdSetAcceleration});
    appendLoop(seqRampUp);
    seqRampUp.init({&cmdSetMotorBias, &cmdUpdate, &cmdGetActualPosition, &cmdGetTime});
    seqRampDownToStop.init({&cmdSetStopMode, &cmdClearPositionError, &cmdSetDeceleration});
    appendLoop(seqRampDownToStop);
    seqRampDownToStop.init({&cmdSetMotorBias, &cmdUpdate, &cmdGetActualPosition});
    seqGotoPosition.init({&cmdSetProfileMode, &cmdSetAcceleration, &cmdSetDeceleration, &cmdSetVelocity,
                          &cmdSetPosition});
    appendLoop(seqGotoPosition);
    seqGotoPosition.init({&cmdSetMotorBias, &cmdUpdate});
}

void MotorController::setPIDCoefficients(const KSet& k)
{
    // Fills the shared coefficient and bias commands from one set; each coefficient command gets
    // its own index as the first argument.
    cmdKp.set(0, k.kp);
    cmdKd.set(3, k.kd);
    cmdKi.set(1, k.ki);
    cmdKout.set(5, k.kout);
    cmdKvff.set(6, k.kvff);
    cmdKaff.set(7, k.kaff);
    cmdIlimit.set(2, int(k.ilimit));
    cmdSetMotorBias.set(k.bias);
}

PmdCmdSequence* MotorController::rampUp(float velocity, float acceleration)
{
    // Readies seqRampUp with the high-speed set and returns it to the caller.
    cmdSetProfileMode.set(true);
    cmdResetEventStatus.set(0xFFFF);
    DPRINTF(LogLevel::DEBUG, ": %0.1f/%0.1f\n", velocity, acceleration);
    cmdSetVelocity.set(velocity);
    cmdSetAcceleration.set(acceleration);
    setPIDCoefficients(kHighSpeed);
    return &seqRampUp;
}

PmdCmdSequence* MotorController::rampDownToStop(float deceleration)
{
    cmdSetStopMode.set(false);
    cmdSetDeceleration.set(deceleration);
    // Stopping uses the low-speed set, like a position move.
    setPIDCoefficients(kLowSpeed);
    return &seqRampDownToStop;
}

PmdCmdSequence* MotorController::gotoPosition(float velocity, float acceleration, float deceleration, int target)
{
    // A position move sets the profile mode flag false, where rampUp sets it true, and uses the
    // low-speed set.
    cmdSetProfileMode.set(false);
    cmdSetAcceleration.set(acceleration);
    cmdSetDeceleration.set(deceleration);
    cmdSetVelocity.set(velocity);
    cmdSetPosition.set(target);
    setPIDCoefficients(kLowSpeed);
    return &seqGotoPosition;
}

void MotorController::setPositionErrorScalar(float scale)
{
    // For example, a scale of 0.5 gives 500000.
    positionErrorLimit = int(scale * 1000000.0f);
    DPRINTF(LogLevel::DEBUG, ": scale factor: %.2f (0x%08x)\n", scale, unsigned(positionErrorLimit));
}

int MotorController::calculateTargetPosition(int desired)
{
    const int actual = actualPosition.load();
    // Keeps the actual position's whole revolutions and swaps in the desired position within the
    // revolution. With 2048 counts, actual 0x1900 and desired 0x100 give 0x1900, which is not
    // ahead, so the target becomes 0x2100.
    int candidate = (actual & ~LOW_BITS) + (desired & LOW_BITS);
    // The target always lands in (actual, actual + COUNTS], so a desired position equal to the
    // current one costs a full revolution.
    if (candidate <= actual)
        candidate += COUNTS;
    DPRINTF(LogLevel::DEBUG, ": current/desired/position = %08x/%08x/%08x\n", unsigned(actual), unsigned(desired),
            unsigned(candidate));
    return candidate;
}

float MotorController::calculateStalledTime(MCState* state, int target)
{
    const long long delta = std::llabs(static_cast<long long>(target) - actualPosition.load());
    // For example, a distance of 30720 counts gives 30 seconds of travel.
    const float travel = float(double(delta) * 60.0 / 61440.0);
    stateMsg(*state, "deltaPos/travelTime = %lld/%.2f", delta, travel);
    // The deadline is in mode seconds: time already in the mode, plus travel, plus a 3-second
    // margin.
    return state->elapsed + travel + 3.0f;
}

bool MotorController::command(MotorCommand cmd, int a, int b)
{
    DPRINTF(LogLevel::DEBUG, ": start cmd = %d\n", int(cmd));
    DPRINTF(LogLevel::DEBUG, ": start busy = %d\n", int(busy.load()));
    // Stored before dispatch, so even an unknown command becomes the one commandComplete expects.
    lastCommand.store(cmd);
    switch (cmd) {
    case CaptureIndex: return doCaptureIndex();
    case Enable: return doEnable();
    case Disable: return doDisable();
    // Only GoToPosition and RunSpeedCal use the arguments.
    case GoToPosition: return doGoToPosition(a);
    case RunProfile: return doRunProfile();
    case RunSpeedCheck: return doRunSpeedCheck();
    case Abort: return doAbort();
    case GetPosition: return doGetPosition();
    case RunSpeedCal: return doRunSpeedCal(a, b);
    case Reinitialize: return doReinitialize();
    }
    DPRINTF(LogLevel::DEBUG, ": invalid command: %d\n", int(cmd));
    return false;
}

bool MotorController::commandComplete(MotorCommand cmd)
{
    if (cmd == lastCommand.load()) {
        DPRINTF(LogLevel::DEBUG, ": busy/failed: %d/%d\n", int(busy.load()), int(failed.load()));
        // True only when nothing is pending and the command did not fail.
        return !busy.load() && !failed.load();
    }
    // Asking about any command other than the last one sent raises a fault and returns false.
    LOG_FILE(LogLevel::ERROR, QStringLiteral(": wrong command: expected/is: %1/%2").arg(lastCommand.load()).arg(int(cmd)));
    emit fault(e_fault(800), LOC_FULL);
    return false;
}

bool MotorController::isEnabled()
{
    // During an enable or disable transition, both isEnabled and isDisabled report false.
    if (enableInProgress.load() || disableInProgress.load())
        return false;
    return motorEnabled.load();
}

bool MotorController::isDisabled()
{
    if (enableInProgress.load() || disableInProgress.load())
        return false;
    return !motorEnabled.load();
}

bool MotorController::speedCheckError()
{
    const int result = speedCheckResult.load();
    // Only an overspeed or underspeed result counts as an error.
    return result == MotorSpeedCheck::OVERSPEED || result == MotorSpeedCheck::UNDERSPEED;
}

int MotorController::runTimeRemaining()
{
    // For example, an end time of 1120 at second 1100 gives 20; a past end time gives 0.
    const time_t remaining = endTime.load() - now();
    return remaining > 0 ? int(remaining) : 0;
}

void MotorController::motorSlice_20Hz()
{
    // The first four calls count 1 to 4 and the fifth wraps to 0, so at 20 Hz the state machine
    // runs at 4 Hz.
    sliceCount = (sliceCount + 1) % 5;
    if (sliceCount == 0)
        runMotorFsm();
}
