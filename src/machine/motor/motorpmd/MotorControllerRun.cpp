// The motion chip drive's run modes: the centrifuge profile, the speed check, the speed
// calibration run and the stop after an abort or a chip fault.
#include "machine/motor/motorpmd/MotorController.h"

#include "Log.h"
#include "OxelEvent.h"
#include "machine/config/Config.h"
#include "machine/motor/motorpmd/PmdSio.h"

#include <cmath>

namespace {

// Ramp acceleration of 8.526667 rev/s², which is 511.6 RPM/s (8.526667 × 60), equal to
// ACCELERATION_RPM.
constexpr int LAST = MCState::LAST;
constexpr float ACCELERATION_RPS2 = 8.526667f;
// Speed tolerance that the speed checks are initialised with.
constexpr float TOLERANCE_RPM = 50;
constexpr int MOTION_COMPLETE = 0x0080;
// Activity-status bit that is only logged during the at-speed steps.
constexpr int AT_MAX_VELOCITY = 0x0002;
// Mask of every event bit treated as an error; a status with none of these bits is not looked at
// further.
constexpr int EVENT_ERRORS = 0x1F32;

// Error bits of the event status and their faults, in the order they are looked at.
constexpr struct {
    int bit;
    int fault;
} eventStatusErrors[] = {
    {0x0010, 209}, {0x0002, 208}, {0x0020, 210}, {0x0100, 211},
    {0x0200, 212}, {0x0400, 213}, {0x0800, 214}, {0x1000, 215},
};

}  // namespace

// Only one fault is raised even when several bits are set. A status with both 0x0010 and 0x0020
// raises 209 only, because 0x0010 comes first in the table.
bool MotorController::checkEventStatus(short eventStatus)
{
    if ((eventStatus & EVENT_ERRORS) == 0)
        return false;
    for (const auto& entry : eventStatusErrors) {
        if (eventStatus & entry.bit) {
            raise(entry.fault, __func__);
            break;
        }
    }
    return true;
}

void MotorController::msSetPositionErrorLimit(MCState& s, int next, int limit)
{
    switch (exchange(s, [this, &s, limit] {
        cmdSetPositionErrorLimit.set(limit);
        // Runs inside prepare, so it logs once per posting and not on polling ticks.
        stateMsg(s, "setting position error limit: 0x%08x\n", unsigned(limit));
        return &seqSetPositionErrorLimit;
    })) {
    case Exchange::Waiting: return;
    case Exchange::Failed: fail(s, "cmd FAILED"); return;
    case Exchange::Ready: break;
    }
    s.nextStep = next;
}

void MotorController::msRampToSpeed(MCState& s, int next, float revPerSecond)
{
    switch (exchange(s, [this, revPerSecond] { return rampUp(revPerSecond, ACCELERATION_RPS2); })) {
    case Exchange::Waiting: return;
    case Exchange::Failed: fail(s, "cmd FAILED"); return;
    case Exchange::Ready: break;
    }
    // The ramp sequence's position and time readings become the starting point of the speed check.
    speedCheck.initPositionAndTime(cmdGetActualPosition.value, unsigned(cmdGetTime.value));
    s.nextStep = next;
}

void MotorController::msRampToStop(MCState& s, int next)
{
    switch (exchange(s, [this] { return rampDownToStop(); })) {
    case Exchange::Waiting: return;
    case Exchange::Failed: fail(s, "cmd FAILED"); return;
    case Exchange::Ready: break;
    }
    // Stop detection measures time in seconds in mode, not chip time.
    positionCheck.init("-", 1, 2.0f);
    positionCheck.initPositionAndTime(cmdGetActualPosition.value, s.elapsed);
    s.nextStep = next;
}

void MotorController::msAwaitStop(MCState& s, int next)
{
    switch (exchange(s, [this] { return &seqGetMotionStatus; })) {
    case Exchange::Waiting: return;
    case Exchange::Failed: fail(s, "cmd FAILED"); return;
    case Exchange::Ready: break;
    }
    stateMsg(s, "position error: %08x\n", unsigned(cmdGetPositionError.value));
    actualPosition.store(cmdGetActualPosition.value);
    const unsigned actual = unsigned(actualPosition.load());
    // Stopping counts as complete when the chip reports it or when positionCheck finds the
    // position no longer changing.
    if (cmdGetActivityStatus.value & MOTION_COMPLETE) {
        stateMsg(s, "motion complete: actual = %08x\n", actual);
        s.nextStep = next;
    } else if (positionCheck.stopped(actualPosition.load(), s.elapsed)) {
        stateMsg(s, "motion stopped: actual = %08x\n", actual);
        s.nextStep = next;
    } else {
        stateMsg(s, "still moving: actual = %08x\n", actual);
        s.stepEntry = true;
    }
}

void MotorController::msWaitAtSpeed(MCState& s, int next, float until)
{
    switch (exchange(s, [this] { return &seqGetRunStatus; })) {
    // Waiting falls through to the time check, so the step leaves on its deadline even without a
    // reply.
    case Exchange::Waiting: break;
    case Exchange::Failed: fail(s, "cmd FAILED"); return;
    case Exchange::Ready: {
        const short events = short(cmdGetEventStatus.value);
        if (events & ~EVENT_CAPTURE)
            stateMsg(s, "event status = %04x\n", unsigned(uint16_t(events)));
        // An event error switches straight to DECEL without fail(). checkEventStatus has already
        // raised the fault, and the run's LAST step does not run.
        if (checkEventStatus(events)) {
            s.setMode(MCState::DECEL);
            return;
        }
        const int activity = cmdGetActivityStatus.value;
        stateMsg(s, "activity status: %04x\n", unsigned(uint16_t(activity)));
        if (activity & AT_MAX_VELOCITY)
            stateMsg(s, "at max velocity\n");
        stateMsg(s, "position error: %08x\n", unsigned(cmdGetPositionError.value));
        const int result = speedCheck.monitorSpeed(cmdGetActualPosition.value, unsigned(cmdGetTime.value));
        // Only results that are not OK are kept, so a later good reading does not hide an earlier
        // failure.
        if (result != MotorSpeedCheck::OK)
            speedCheckResult.store(result);
        break;
    }
    }
    // The step ends on time, even with a query still on its way.
    if (s.elapsed < until)
        s.stepEntry = true;
    else
        s.nextStep = next;
}

void MotorController::msErrorCheck(MCState& s, int next)
{
    switch (exchange(s, [this] { return &seqGetRunStatus; })) {
    case Exchange::Waiting: return;
    case Exchange::Failed: fail(s, "cmd FAILED"); return;
    case Exchange::Ready: break;
    }
    // A fault is raised here but the mode is not failed, so endRun does not raise a second fault.
    checkEventStatus(short(cmdGetEventStatus.value));
    s.nextStep = next;
}

// Unlike endMode, endRun ignores any pending abort and always goes idle.
void MotorController::endRun(MCState& s, int faultCode)
{
    stateEntry(s, "LAST");
    if (s.modeFailed) {
        failed.store(true);
        raise(faultCode, __func__);
    }
    busy.store(false);
    s.setMode(MCState::IDLE);
}

void MotorController::modeSpeedProfile(MCState& s)
{
    s.modeName = "PROFILE";
    // Checked before every step, so an abort reaches DECEL on the next tick, even in the middle of
    // a polling step.
    if (abortRequested.load()) {
        s.setMode(MCState::DECEL);
        return;
    }
    switch (s.step) {
    case 0:
        stateEntry(s, "SET_ERROR_LIMIT");
        msSetPositionErrorLimit(s, 1, positionErrorLimit);
        break;
    case 1:
        stateEntry(s, "RAMP_TO_MIX");
        msRampToSpeed(s, 2, mixSpeed / 60);
        // cmdSent is true only on the tick that posted the ramp, so the deadlines are set once,
        // from that tick. For example, at 1.0 s with mixRampTime 5, mixCheckDelay 2 and
        // mixHoldTime 30, the deadlines are 6, 8 and 36 s.
        if (s.cmdSent) {
            speedCheck.init("-", mixSpeed / 60, TOLERANCE_RPM, config);
            speedCheckResult.store(MotorSpeedCheck::OK);
            phase.atSpeed = s.elapsed + mixRampTime;
            phase.holdEnd = phase.atSpeed + mixCheckDelay;
            phase.checkEnd = phase.atSpeed + mixHoldTime;
            // Wall-clock second at which the whole remaining run is expected to end, covering both
            // phases and the stop ramp.
            endTime.store(now() + int(mixRampTime + mixHoldTime + spinRampTime + spinHoldTime + stopRampTime));
            OxelEvent::post(OxelEvent::RUN_STEP_STARTED);
        }
        break;
    case 2:
        stateEntry(s, "AWAIT_MIX_AT_SPEED");
        msWaitAtSpeed(s, 3, phase.atSpeed);
        break;
    case 3:
        stateEntry(s, "MIX_HOLD");
        msWaitAtSpeed(s, 4, phase.holdEnd);
        // Speed checking starts only once the check delay after reaching speed has passed.
        if (s.exiting())
            speedCheck.startChecking();
        break;
    case 4:
        stateEntry(s, "MIX_CHECK");
        msWaitAtSpeed(s, 5, phase.checkEnd);
        break;
    case 5:
        stateEntry(s, "RAMP_TO_SPIN");
        msRampToSpeed(s, 6, spinSpeed / 60);
        // The same deadlines as the mix phase, measured from the tick that posted the spin ramp.
        if (s.cmdSent) {
            speedCheck.init("-", spinSpeed / 60, TOLERANCE_RPM, config);
            phase.atSpeed = s.elapsed + spinRampTime;
            phase.holdEnd = phase.atSpeed + spinCheckDelay;
            phase.checkEnd = phase.atSpeed + spinHoldTime;
            endTime.store(now() + time_t(std::floor(spinRampTime + spinHoldTime + stopRampTime)));
            OxelEvent::post(OxelEvent::RUN_STEP_STARTED);
        }
        break;
    case 6:
        stateEntry(s, "AWAIT_SPIN_AT_SPEED");
        msWaitAtSpeed(s, 7, phase.atSpeed);
        break;
    case 7:
        stateEntry(s, "SPIN_HOLD");
        msWaitAtSpeed(s, 8, phase.holdEnd);
        if (s.exiting())
            speedCheck.startChecking();
        break;
    case 8:
        stateEntry(s, "SPIN_CHECK");
        msWaitAtSpeed(s, 9, phase.checkEnd);
        break;
    case 9:
        stateEntry(s, "RAMP_TO_STOP");
        msRampToStop(s, 10);
        if (s.cmdSent) {
            endTime.store(now() + int(std::floor(stopRampTime) - 0.5f));
            OxelEvent::post(OxelEvent::RUN_STEP_STARTED);
        }
        break;
    case 10:
        stateEntry(s, "STOP_WAIT");
        msAwaitStop(s, 11);
        break;
    case 11:
        stateEntry(s, "ERROR_CHECK");
        msErrorCheck(s, LAST);
        break;
    case LAST:
        endRun(s, 219);
        break;
    }
}

void MotorController::modeSpeedCheck(MCState& s)
{
    s.modeName = "SPEEDCHECK";
    if (abortRequested.load()) {
        s.setMode(MCState::DECEL);
        return;
    }
    switch (s.step) {
    case 0:
        stateEntry(s, "SET_ERROR_LIMIT");
        msSetPositionErrorLimit(s, 1, positionErrorLimit);
        break;
    case 1:
        stateEntry(s, "RAMP_UP");
        msRampToSpeed(s, 2, checkSpeed / 60);
        if (s.cmdSent) {
            speedCheck.init("-", checkSpeed / 60, TOLERANCE_RPM, config);
            speedCheckResult.store(MotorSpeedCheck::OK);
            // There is no separate at-speed step, so both deadlines include the ramp time.
            phase.holdEnd = s.elapsed + checkRampTime + checkCheckDelay;
            phase.checkEnd = s.elapsed + checkRampTime + checkHoldTime;
        }
        break;
    case 2:
        stateEntry(s, "SPIN_HOLD");
        msWaitAtSpeed(s, 3, phase.holdEnd);
        if (s.exiting())
            speedCheck.startChecking();
        break;
    case 3:
        stateEntry(s, "SPIN_CHECK");
        msWaitAtSpeed(s, 4, phase.checkEnd);
        // The check's verdict is recorded as the window closes.
        if (s.exiting())
            speedCheckResult.store(speedCheck.result());
        break;
    case 4:
        stateEntry(s, "RAMP_DOWN");
        msRampToStop(s, 5);
        break;
    case 5:
        stateEntry(s, "STOP_WAIT");
        msAwaitStop(s, LAST);
        break;
    case LAST:
        endRun(s, 223);
        break;
    }
}

void MotorController::modeSpeedCal(MCState& s)
{
    s.modeName = "SPEEDCAL";
    if (abortRequested.load()) {
        s.setMode(MCState::DECEL);
        return;
    }
    switch (s.step) {
    case 0:
        stateEntry(s, "SET_ERROR_LIMIT");
        msSetPositionErrorLimit(s, 1, positionErrorLimit);
        break;
    case 1:
        stateEntry(s, "RAMP");
        msRampToSpeed(s, 2, calSpeed / 60);
        if (s.cmdSent) {
            speedCheck.init("-", calSpeed / 60, TOLERANCE_RPM, config);
            // Allows the time to reach speed plus 30 s. For example, calSpeed 1023.2 RPM needs
            // 1023.2 / 511.6 = 2 s, so the deadline is 32 s after the ramp was posted.
            phase.checkEnd = s.elapsed + calSpeed / ACCELERATION_RPM + 30.0f;
            // The hold deadline counts from the ramp. When it falls before checkEnd, HOLD ends on
            // its first tick.
            phase.holdEnd = s.elapsed + calTime;
        }
        break;
    case 2:
        stateEntry(s, "CHECK");
        msCalCheck(s, 3, phase.checkEnd);
        break;
    case 3:
        stateEntry(s, "HOLD");
        msWaitAtSpeed(s, 4, phase.holdEnd);
        break;
    case 4:
        stateEntry(s, "RAMP_TO_STOP");
        msRampToStop(s, 5);
        break;
    case 5:
        stateEntry(s, "STOP_WAIT");
        msAwaitStop(s, 6);
        break;
    case 6:
        stateEntry(s, "ERROR_CHECK");
        msErrorCheck(s, LAST);
        break;
    case LAST:
        endRun(s, 224);
        break;
    }
}

void MotorController::modeDecelToStop(MCState& s)
{
    s.modeName = "DECEL";
    // DECEL is entered from the run modes on an abort or an event error. It does not check
    // abortRequested itself.
    switch (s.step) {
    case 0:
        stateEntry(s, "STOP");
        msRampToStop(s, 1);
        break;
    case 1:
        stateEntry(s, "STOP_WAIT");
        msAwaitStop(s, 2);
        break;
    case 2:
        stateEntry(s, "STOP_COMPLETE");
        s.nextStep = LAST;
        break;
    case LAST:
        stateEntry(s, "LAST");
        if (s.modeFailed) {
            failed.store(true);
            raise(222, __func__);
        }
        // busy stays set until DISABLE has ended.
        s.setMode(MCState::DISABLE);
        break;
    }
}
