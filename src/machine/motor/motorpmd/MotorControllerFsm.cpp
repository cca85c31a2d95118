// The motion chip drive's mode machine: tick, step protocol, commands and the modes that bring
// the drive up and place the rotor.
#include "machine/motor/motorpmd/MotorController.h"

#include "Log.h"
#include "machine/config/Config.h"
#include "machine/motor/motorpmd/PmdSio.h"

#include <cstdarg>
#include <cstdio>

namespace {

// Index of the final step in every mode; fail() jumps here, and each mode's LAST case ends the
// mode.
constexpr int LAST = MCState::LAST;
// Event-status bit that the ENABLE and DISABLE sequences clear through cmdResetEventStatus before
// switching the operating mode.
constexpr unsigned short EVENT_MOTOR_DISABLED = 0x0100;
// Activity-status bit that msAwaitPositionComplete tests to decide that a move has ended.
constexpr int MOTION_COMPLETE = 0x0080;
// Positioning speed of 0.5 rev/s, the 30 RPM that calculateStalledTime assumes for travel.
constexpr float POSITION_RPS = 0.5f;
// Used for both acceleration and deceleration of a positioning move.
constexpr float POSITION_ACCELERATION = 8.526667f;
// Used as a mask on a requested position. It reduces the position to one revolution only when
// COUNTS_PER_REVOLUTION is a power of two.
constexpr int LOW_BITS = Motor::COUNTS_PER_REVOLUTION - 1;

const char* onOff(bool enabled)
{
    return enabled ? "ENABLED" : "DISABLED";
}

}  // namespace

// Emits the fault signal with a location text made of a line, this file's path and the calling
// function.
void MotorController::raise(int code, const char* function)
{
    emit fault(e_fault(code), QStringLiteral("%1:%2:%3")
                                  .arg(__LINE__)
                                  .arg(QLatin1String("machine/motor/motorpmd/MotorControllerFsm"))
                                  .arg(QLatin1String(function)));
}

// Sets the mode field directly; runMotorFsm does nothing while the mode is IDLE.
void MotorController::initFsm()
{
    mcstate.mode = MCState::IDLE;
}

// Clears every readiness flag and sets busy, so each command that checks busy is refused until
// INIT's LAST step has run. doReinitialize calls this at any time and abandons whatever mode was
// running.
void MotorController::initPmdController()
{
    LOG_FILE(LogLevel::DEBUG, QStringLiteral("initPmdController"));
    motorEnabled.store(false);
    busy.store(true);
    failed.store(false);
    pmdInit.store(false);
    motorIndexed.store(false);
    // An abandoned ENABLE or DISABLE never reaches its LAST step, which would clear these.
    enableInProgress.store(false);
    disableInProgress.store(false);
    mcstate.setMode(MCState::INIT);
}

// One tick of the mode machine. It first settles which step runs and whether that step is on
// entry, then dispatches to the current mode. Step routines move the machine on only by writing
// nextStep or by calling setMode.
void MotorController::runMotorFsm()
{
    MCState& s = mcstate;
    // The first tick after setMode restarts the mode at step 0 with entry set. Time in mode is
    // measured from this tick.
    if (s.newMode) {
        s.newMode = false;
        s.step = 0;
        s.stepEntry = true;
        s.cmdSent = false;
        s.modeFailed = false;
        s.modeStart = clock();
        s.elapsed = 0;
    } else {
        // A changed step starts on entry. A step that posted a sequence on the previous tick
        // leaves entry and starts polling. A step that could not post keeps its entry flag and
        // tries again.
        if (s.nextStep != s.step)
            s.stepEntry = true;
        else if (s.cmdSent)
            s.stepEntry = false;
        s.step = s.nextStep;
        s.elapsed = s.timeInMode();
    }
    s.nextStep = s.step;
    s.cmdSent = false;
    switch (s.mode) {
    case MCState::IDLE: break;
    case MCState::INIT: modeInit(s); break;
    case MCState::INDEX: modeIndex(s); break;
    case MCState::POSITION: modePosition(s); break;
    case MCState::PROFILE: modeSpeedProfile(s); break;
    case MCState::ENABLE: modeEnable(s); break;
    case MCState::DISABLE: modeDisable(s); break;
    case MCState::DECEL: modeDecelToStop(s); break;
    case MCState::SPEEDCHECK: modeSpeedCheck(s); break;
    case MCState::SPEEDCAL: modeSpeedCal(s); break;
    case MCState::GETPOS: modeGetPosition(s); break;
    // An unknown mode falls back to IDLE.
    default: s.setMode(MCState::IDLE); break;
    }
}

MotorController::Exchange MotorController::exchange(MCState& s, const std::function<PmdCmdSequence*()>& prepare)
{
    // Only on entry is a sequence prepared and posted. A step that wants to query again sets
    // stepEntry itself, so the next tick posts afresh.
    if (s.stepEntry) {
        // The link may still run an older sequence (a step that ended on time, a mode left by an
        // abort) built from the same command objects: loading them now would rewrite frames the
        // link is composing. `cmdSent` stays false, so the step tries again on the next tick.
        if (sio->isPending())
            return Exchange::Waiting;
        PmdCmdSequence* sequence = prepare();
        // When the link refuses the sequence, cmdSent stays false, and runMotorFsm keeps the step
        // on entry so the next tick retries.
        s.cmdSent = sio->send(sequence);
        if (s.cmdSent)
            currentSequence = sequence;
        // The replies are read on a later tick, never on the one that sent.
        return Exchange::Waiting;
    }
    // After posting, each tick polls until the link has finished the sequence. The result comes
    // from the sequence that was actually posted.
    if (sio->isPending())
        return Exchange::Waiting;
    return currentSequence->failed() ? Exchange::Failed : Exchange::Ready;
}

// Called on every tick of a step, so each tick logs the step name and its time in mode.
void MotorController::stateEntry(MCState& s, const char* name)
{
    s.stepName = name;
    DPRINTF(LogLevel::DEBUG, " mfsm:%s/%s (%0.2f)\n", s.modeName, s.stepName, double(s.elapsed));
    LOG_FILE(LogLevel::DEBUG, QStringLiteral("%1/%2/%3")
                                  .arg(QLatin1String(s.modeName), QLatin1String(s.stepName))
                                  .arg(double(s.elapsed)));
}

// Prints the mode and step prefix, then the formatted message to stderr. The file log receives
// only the mode and step names.
void MotorController::stateMsg(MCState& s, const char* format, ...)
{
    DPRINTF(LogLevel::DEBUG, " mfsm:%s/%s: \n", s.modeName, s.stepName);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    LOG_FILE(LogLevel::DEBUG, QStringLiteral("%1/%2").arg(QLatin1String(s.modeName), QLatin1String(s.stepName)));
}

// Sends the mode to its LAST step and marks it failed. A caller may overwrite nextStep afterwards,
// as the stall check does.
void MotorController::fail(MCState& s, const char* message)
{
    DPRINTF(LogLevel::DEBUG, " mfsm:%s/%s: %s\n", s.modeName, s.stepName, message);
    LOG_FILE(LogLevel::ERROR, QStringLiteral("%1/%2: %3")
                                  .arg(QLatin1String(s.modeName), QLatin1String(s.stepName), QLatin1String(message)));
    s.nextStep = LAST;
    s.modeFailed = true;
}

// Common end of the setup and positioning modes. A failure sets failed and raises the mode's
// fault. A pending abort then goes on to DISABLE with busy still set, and only otherwise does the
// machine go idle.
void MotorController::endMode(MCState& s, int faultCode)
{
    if (s.modeFailed) {
        failed.store(true);
        raise(faultCode, __func__);
    }
    if (abortRequested.load()) {
        s.setMode(MCState::DISABLE);
        return;
    }
    busy.store(false);
    s.setMode(MCState::IDLE);
}

// Commands.

bool MotorController::doCaptureIndex()
{
    // Indexing needs a finished INIT and an enabled drive with no mode running.
    if (!pmdInit.load() || !motorEnabled.load() || busy.load()) {
        LOG_CON_FILE(LogLevel::ERROR, QStringLiteral("pmdInit/mEnab/busy = %1/%2/%3")
                                          .arg(int(pmdInit.load())).arg(int(motorEnabled.load())).arg(int(busy.load())));
        return false;
    }
    // motorIndexed is cleared first, so positioning and runs are refused until this INDEX
    // succeeds.
    motorIndexed.store(false);
    busy.store(true);
    failed.store(false);
    mcstate.setMode(MCState::INDEX);
    return true;
}

bool MotorController::doEnable()
{
    // An already enabled drive counts as success and starts no mode.
    if (motorEnabled.load()) {
        LOG_CON_FILE(LogLevel::ERROR, QStringLiteral("ALREADY ENABLED: motorEnabled = %1").arg(int(motorEnabled.load())));
        return true;
    }
    if (busy.load()) {
        LOG_CON_FILE(LogLevel::ERROR, QStringLiteral("busy = %1").arg(int(busy.load())));
        return false;
    }
    busy.store(true);
    failed.store(false);
    // Clears an abort left from before, so endMode does not send this ENABLE on to DISABLE.
    abortRequested.store(false);
    enableInProgress.store(true);
    mcstate.setMode(MCState::ENABLE);
    return true;
}

bool MotorController::doDisable()
{
    if (!motorEnabled.load()) {
        LOG_CON_FILE(LogLevel::ERROR, QStringLiteral("ALREADY DISABLED: motorEnabled = %1").arg(int(motorEnabled.load())));
        return true;
    }
    if (busy.load()) {
        LOG_CON_FILE(LogLevel::ERROR, QStringLiteral("busy = %1").arg(int(busy.load())));
        return false;
    }
    failed.store(false);
    busy.store(true);
    disableInProgress.store(true);
    mcstate.setMode(MCState::DISABLE);
    return true;
}

bool MotorController::doGoToPosition(int position)
{
    if (!motorIndexed.load() || !motorEnabled.load() || busy.load()) {
        LOG_CON_FILE(LogLevel::ERROR, QStringLiteral("motorIndexed/motorEnabled/busy/position = %1/%2/%3/%4")
                                          .arg(int(motorIndexed.load())).arg(int(motorEnabled.load()))
                                          .arg(int(busy.load())).arg(position));
        return false;
    }
    failed.store(false);
    // Only the in-revolution part of the request is kept; calculateTargetPosition later picks the
    // nearest matching position ahead of the rotor.
    desiredPosition = position & LOW_BITS;
    busy.store(true);
    mcstate.setMode(MCState::POSITION);
    return true;
}

namespace {

// Whether a run may start; logs the refusal.
bool readyToRun(bool indexed, bool enabled, bool busy)
{
    // Runs need an indexed, enabled drive with no mode running.
    if (indexed && enabled && !busy)
        return true;
    LOG_CON_FILE(LogLevel::ERROR, QStringLiteral("motorIndexed/motorEnabled/busy = %1/%2/%3")
                                      .arg(int(indexed)).arg(int(enabled)).arg(int(busy)));
    return false;
}

}  // namespace

bool MotorController::doRunProfile()
{
    if (!readyToRun(motorIndexed.load(), motorEnabled.load(), busy.load()))
        return false;
    failed.store(false);
    busy.store(true);
    mcstate.setMode(MCState::PROFILE);
    return true;
}

bool MotorController::doRunSpeedCheck()
{
    if (!readyToRun(motorIndexed.load(), motorEnabled.load(), busy.load()))
        return false;
    failed.store(false);
    busy.store(true);
    mcstate.setMode(MCState::SPEEDCHECK);
    return true;
}

bool MotorController::doRunSpeedCal(int rpm, int seconds)
{
    if (!readyToRun(motorIndexed.load(), motorEnabled.load(), busy.load()))
        return false;
    // The requested speed is divided by the configured speed factor, which defaults to 1 without a
    // configuration. For example, 3000 RPM with a factor of 1.5 becomes 2000 RPM, and the run time
    // is capped at 1800 s.
    const double factor = config ? config->doubleValue(QStringLiteral("motor.speedFactor"), 1.0) : 1.0;
    calSpeed = float(rpm / factor);
    calTime = std::min(float(seconds), 1800.0f);
    failed.store(false);
    busy.store(true);
    mcstate.setMode(MCState::SPEEDCAL);
    return true;
}

bool MotorController::doAbort()
{
    DPRINTF(LogLevel::DEBUG, ": mEnab/dInProg/busy = %d/%d/%d\n", int(motorEnabled.load()),
            int(disableInProgress.load()), int(busy.load()));
    // A disabled drive needs nothing.
    if (!motorEnabled.load())
        return true;
    // While a mode runs, the abort is only flagged. Run modes switch to DECEL on their next tick,
    // and modes ending through endMode go on to DISABLE.
    if (busy.load()) {
        disableInProgress.store(true);
        abortRequested.store(true);
        return true;
    }
    // When idle, the drive is disabled at once.
    failed.store(false);
    disableInProgress.store(true);
    busy.store(true);
    mcstate.setMode(MCState::DISABLE);
    return true;
}

bool MotorController::doGetPosition()
{
    // Reading the position needs an indexed drive but not an enabled one.
    if (!motorIndexed.load() || busy.load()) {
        LOG_CON_FILE(LogLevel::ERROR, QStringLiteral("motorIndexed/busy = %1/%2")
                                          .arg(int(motorIndexed.load())).arg(int(busy.load())));
        return false;
    }
    failed.store(false);
    busy.store(true);
    mcstate.setMode(MCState::GETPOS);
    return true;
}

bool MotorController::doReinitialize()
{
    // Restarts INIT whatever is running, without checking busy.
    initPmdController();
    return true;
}

// Step routines.

void MotorController::msInitPmdController(MCState& s, int next)
{
    // All initialisation commands go as one posted batch.
    switch (exchange(s, [this] { return &seqInitialize; })) {
    case Exchange::Waiting:
        // cmdSent is false on every tick that did not post, so this logs both while the link is
        // still busy before posting and while polling afterwards.
        if (!s.cmdSent)
            stateMsg(s, "cmd not complete\n");
        return;
    case Exchange::Failed: fail(s, "cmd FAILED"); return;
    case Exchange::Ready: break;
    }
    stateMsg(s, "end init seq ---------------------\n");
    // A finished initialisation sequence leaves the drive enabled.
    motorEnabled.store(true);
    s.nextStep = next;
}

void MotorController::msSetCurrentPosition(MCState& s, int next, int value)
{
    switch (exchange(s, [this, value] {
        // The command is loaded inside prepare, so it is rewritten only once the link has no
        // sequence pending.
        cmdSetActualPosition.set(value);
        return &seqSetActualPosition;
    })) {
    case Exchange::Waiting: return;
    case Exchange::Failed: fail(s, "cmd FAILED"); return;
    case Exchange::Ready: break;
    }
    // The local copy follows the chip only after the link has confirmed the sequence.
    actualPosition.store(value);
    s.nextStep = next;
}

void MotorController::msGetCurrentPosition(MCState& s, int next)
{
    switch (exchange(s, [this] { return &seqGetActualPosition; })) {
    case Exchange::Waiting: return;
    case Exchange::Failed: fail(s, "cmd FAILED"); return;
    case Exchange::Ready: break;
    }
    actualPosition.store(cmdGetActualPosition.value);
    stateMsg(s, "position = %08x\n", unsigned(actualPosition.load()));
    s.nextStep = next;
}

void MotorController::msGetIndexCapture(MCState& s, int next, bool required)
{
    switch (exchange(s, [this] {
        // The same sequence that reads the capture clears the capture bit, which re-arms the
        // capture for the next index mark.
        cmdResetEventStatus.set(EVENT_CAPTURE);
        return &seqGetCaptureValue;
    })) {
    case Exchange::Waiting: return;
    case Exchange::Failed: fail(s, "cmd FAILED"); return;
    case Exchange::Ready: break;
    }
    // A bit that is still clear means no mark has passed since the last re-arm.
    if (required && !(cmdGetEventStatus.value & EVENT_CAPTURE)) {
        // The capture register still holds an older mark: zeroing on it would shift every position.
        fail(s, "index not captured");
        return;
    }
    // Only the capture's offset within one revolution is kept.
    capturedIndex = cmdGetCaptureValue.value % COUNTS_PER_REVOLUTION;
    s.nextStep = next;
    stateMsg(s, "captured index = %08x\n", unsigned(capturedIndex));
}

void MotorController::msPositionMotor(MCState& s, int next, int target)
{
    switch (exchange(s, [this, target] {
        // gotoPosition loads the move into its sequence and returns it for posting.
        return gotoPosition(POSITION_RPS, POSITION_ACCELERATION, POSITION_ACCELERATION, target);
    })) {
    case Exchange::Waiting: return;
    case Exchange::Failed: fail(s, "cmd FAILED"); return;
    case Exchange::Ready: break;
    }
    s.nextStep = next;
    // The stall deadline is computed from the time in mode when the move was accepted.
    stallTime = calculateStalledTime(&s, target);
}

void MotorController::msAwaitPositionComplete(MCState& s, int next, int target, int failStep)
{
    switch (exchange(s, [this] { return &seqGetMotionStatus; })) {
    case Exchange::Waiting: return;
    case Exchange::Failed: fail(s, "cmd FAILED"); return;
    case Exchange::Ready: break;
    }
    // Each poll refreshes the actual position from the same status sequence.
    actualPosition.store(cmdGetActualPosition.value);
    if (cmdGetActivityStatus.value & MOTION_COMPLETE) {
        stateMsg(s, "motion complete: cmd/actual = %08x/%08x\n", unsigned(target), unsigned(actualPosition.load()));
        s.nextStep = next;
        return;
    }
    stateMsg(s, "still moving: cmd/actual = %08x/%08x\n", unsigned(target), unsigned(actualPosition.load()));
    // Re-enters the step so the next tick posts another status query.
    s.stepEntry = true;
    // Past the stall deadline, the mode fails and an abort is flagged, so endMode goes on to
    // DISABLE instead of idle. failStep overrides the LAST that fail() set.
    if (s.elapsed > stallTime) {
        fail(s, "motor stalled");
        abortRequested.store(true);
        s.nextStep = failStep;
    }
}

// Modes.

void MotorController::modeInit(MCState& s)
{
    s.modeName = "INIT";
    switch (s.step) {
    case 0:
        stateEntry(s, "INIT");
        msInitPmdController(s, LAST);
        break;
    case LAST:
        stateEntry(s, "LAST");
        if (!s.modeFailed)
            pmdInit.store(true);
        // A failed INIT leaves pmdInit false, so indexing stays refused.
        endMode(s, 216);
        break;
    }
}

void MotorController::modeIndex(MCState& s)
{
    s.modeName = "INDEX";
    switch (s.step) {
    case 0:
        stateEntry(s, "POSITION_RESET");
        // Starts from a zeroed position so the target of two revolutions is absolute.
        msSetCurrentPosition(s, 1, 0);
        break;
    case 1:
        stateEntry(s, "TRIGGER_CAPTURE");
        // This read only re-arms the capture, and a missing mark does not fail the step.
        msGetIndexCapture(s, 2, false);
        break;
    case 2:
        stateEntry(s, "ROTATE");
        // Drops the value from the arming read, so a failed mode does not leave an old offset
        // behind.
        capturedIndex = 0;
        // Two full revolutions ensure the index mark passes at least once after re-arming.
        targetPosition = 2 * COUNTS_PER_REVOLUTION;
        msPositionMotor(s, 3, targetPosition);
        break;
    case 3:
        stateEntry(s, "ROTATE_WAIT");
        msAwaitPositionComplete(s, 4, targetPosition, LAST);
        break;
    case 4:
        stateEntry(s, "GET_CAPTURE");
        // Now a capture is required, otherwise the zeroing below would use a stale mark.
        msGetIndexCapture(s, 5, true);
        break;
    case 5:
        stateEntry(s, "ZERO_INDEX");
        if (s.stepEntry)
            stateMsg(s, "current/index = %08x/%08x\n", unsigned(actualPosition.load()), unsigned(capturedIndex));
        // Rebases the chip's count so that the index mark sits at 0. The result is the distance
        // from the mark, reduced modulo one revolution.
        msSetCurrentPosition(s, 6, (actualPosition.load() - capturedIndex) % COUNTS_PER_REVOLUTION);
        break;
    case 6:
        stateEntry(s, "ROTATE_COMPLETE");
        s.nextStep = LAST;
        break;
    case LAST:
        stateEntry(s, "LAST");
        if (!s.modeFailed) {
            motorIndexed.store(true);
            capturedIndex = 0;
            stateMsg(s, "current/index = %08x/%08x\n", unsigned(actualPosition.load()), 0u);
        }
        endMode(s, 217);
        break;
    }
}

void MotorController::modePosition(MCState& s)
{
    s.modeName = "POSITION";
    switch (s.step) {
    case 0:
        stateEntry(s, "GET_POSITION");
        msGetCurrentPosition(s, 1);
        break;
    case 1:
        stateEntry(s, "POSITION");
        // Computed only while the step is still trying to post, so the polling ticks keep the same
        // target.
        if (s.stepEntry)
            targetPosition = calculateTargetPosition(desiredPosition);
        msPositionMotor(s, 2, targetPosition);
        break;
    case 2:
        stateEntry(s, "POSITION_WAIT");
        msAwaitPositionComplete(s, 3, targetPosition, LAST);
        break;
    case 3:
        stateEntry(s, "POSITION_COMPLETE");
        s.nextStep = LAST;
        break;
    case LAST:
        stateEntry(s, "LAST");
        endMode(s, 218);
        break;
    }
}

void MotorController::modeGetPosition(MCState& s)
{
    s.modeName = "GETPOS";
    switch (s.step) {
    case 0:
        stateEntry(s, "GETPOS");
        msGetCurrentPosition(s, LAST);
        break;
    case LAST:
        stateEntry(s, "LAST");
        endMode(s, 225);
        break;
    }
}

void MotorController::modeEnable(MCState& s)
{
    s.modeName = "ENABLE";
    switch (s.step) {
    case 0:
        stateEntry(s, "ENABLE");
        switch (exchange(s, [this] {
            // Clears the disabled event bit before the operating mode is switched on.
            cmdResetEventStatus.set(EVENT_MOTOR_DISABLED);
            cmdSetOperatingMode.set(true);
            return &seqEnable;
        })) {
        case Exchange::Waiting: return;
        case Exchange::Failed:
            fail(s, "cmd FAILED");
            // A failed sequence leaves the drive recorded as disabled.
            motorEnabled.store(false);
            return;
        case Exchange::Ready: break;
        }
        motorEnabled.store(true);
        s.nextStep = LAST;
        break;
    case LAST:
        stateEntry(s, "LAST");
        // enableInProgress is cleared before endMode, which may switch on to DISABLE when an abort
        // was asked for during the enable.
        enableInProgress.store(false);
        endMode(s, 220);
        if (!abortRequested.load())
            DPRINTF(LogLevel::DEBUG, ": motor is %s\n", onOff(motorEnabled.load()));
        break;
    }
}

void MotorController::modeDisable(MCState& s)
{
    s.modeName = "DISABLE";
    switch (s.step) {
    case 0:
        stateEntry(s, "DISABLE");
        switch (exchange(s, [this] {
            cmdResetEventStatus.set(EVENT_MOTOR_DISABLED);
            cmdSetOperatingMode.set(false);
            cmdSetProfileMode.set(true);
            cmdSetVelocity.set(0.0f);
            return &seqDisable;
        })) {
        case Exchange::Waiting: return;
        case Exchange::Failed:
            fail(s, "cmd FAILED");
            // A failed disable leaves the drive recorded as enabled.
            motorEnabled.store(true);
            return;
        case Exchange::Ready: break;
        }
        motorEnabled.store(false);
        s.nextStep = LAST;
        break;
    case LAST:
        stateEntry(s, "LAST");
        // Ends any abort. Unlike endMode, DISABLE never forwards to another mode and always clears
        // busy.
        disableInProgress.store(false);
        abortRequested.store(false);
        if (s.modeFailed) {
            failed.store(true);
            raise(221, __func__);
        }
        DPRINTF(LogLevel::DEBUG, ": motor is %s\n", onOff(motorEnabled.load()));
        busy.store(false);
        s.setMode(MCState::IDLE);
        break;
    }
}
