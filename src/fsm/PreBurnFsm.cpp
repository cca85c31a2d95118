// The pre-burn: one long spin of the rotor before the burn-in's measuring cycles.
#include "fsm/PreBurnFsm.h"

#include "Log.h"
#include "Oxel.h"
#include "machine/OxelActuator.h"
#include "machine/OxelLid.h"
#include "machine/SystemInfo.h"
#include "machine/config/Config.h"
#include "machine/lcd/OxelLcd.h"
#include "machine/motor/Motor.h"
#include "oxeldata/MachineData.h"

// timeDisplay is bound to the machine object and shows the spin's countdown.
PreBurnFsm::PreBurnFsm(Oxel* oxel) : FsmBase(oxel, nullptr), timeDisplay(oxel)
{
    setObjectName(QStringLiteral("PreBurnFsm"));
}

void PreBurnFsm::init()
{
    // A local Config reads the two settings; if a key is absent, the speed falls back to 10500 and
    // the time to 600 seconds.
    Config config;
    preBurnSpeed = config.integerValue(QStringLiteral("burnIn.pre.speed"), DEFAULT_SPEED);
    preBurnTime = config.integerValue(QStringLiteral("burnIn.pre.time"), DEFAULT_TIME);
    stopped = false;
    // Fresh timers, which serviceTimers skips until SPIN starts them.
    runCountTimer = StepTimer();
    spinTimer = StepTimer();
    timeDisplay.setReferenceTime();
    state = ENABLE;
    // 0 matches no state, so the first tick in ENABLE (51) counts as an entry.
    prevState = 0;
}

void PreBurnFsm::every5Minutes()
{
    LOG_CON(LogLevel::TRACE, QStringLiteral("-- Incrementing run count\n"));
    oxel->systemInfo->incrementRunCount();
}

void PreBurnFsm::stopCycling()
{
    // Outside SPIN the call does nothing. A spin time that runs out after the Run button has
    // already moved the machine to STOP leaves the aborted path as it is.
    if (state != SPIN)
        return;
    oxel->lcd->display_READING_CYCLE();
    oxel->lcd->update();
    // stopped marks the full-time path: INDEX then clears burnIn.pre and ends with 57 instead of
    // going home.
    stopped = true;
    state = STOP;
}

void PreBurnFsm::serviceTimers()
{
    if (runCountTimer.isValid()) {
        // Counts whole periods since the spin started: at 610000 ms this gives 2, so with none
        // counted yet, every5Minutes runs twice in this tick. The loop catches up on periods
        // missed between ticks.
        const qint64 due = runCountTimer.elapsed() / RUN_COUNT_PERIOD_MS;
        for (; runsCounted < due; ++runsCounted)
            every5Minutes();
    }
    // The cast keeps seconds times 1000 in 64 bits, so 600 s is reached at 600000 ms. The timer is
    // replaced before stopCycling so that the stop fires once.
    if (spinTimer.isValid() && spinTimer.elapsed() >= qint64(preBurnTime) * 1000) {
        spinTimer = StepTimer();
        stopCycling();
    }
}

FsmBase::e_fsm_result PreBurnFsm::fsm(e_msg msg, int& exitCode)
{
    // The timers run before onEntry is computed, so a STOP set by stopCycling counts as an entry
    // in this same tick.
    serviceTimers();
    result = FSM_RUNNING;
    onEntry = state != prevState;
    prevState = state;
    if (onEntry)
        LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("%1: on entry").arg(stateName(state)));
    runState(msg, exitCode);
    return result;
}

void PreBurnFsm::awaitCommand(int command, int next)
{
    if (oxel->motor->commandComplete(Motor::MotorCommand(command)))
        state = next;
}

void PreBurnFsm::runState(e_msg msg, int& exitCode)
{
    Motor* motor = oxel->motor;
    OxelActuator* actuator = oxel->actuator;
    switch (state) {
    case ENABLE:
        if (onEntry) {
            // An already enabled drive skips the Enable command. The entry tick ends either way,
            // and waiting for completion starts on the next tick.
            if (motor->isEnabled())
                state = RETRACTOR_OUT;
            else
                motor->command(Motor::Enable, 0, 0);
            break;
        }
        awaitCommand(Motor::Enable, RETRACTOR_OUT);
        break;
    case RETRACTOR_OUT:
        if (onEntry)
            actuator->release();
        // The release command goes out once; every tick then compares the state the actuator
        // reports.
        if (actuator->state.load() == OxelActuator::RELEASED)
            state = SPIN;
        break;
    case SPIN:
        if (onEntry) {
            // The drive gets both the speed and the duration, and spinTimer tracks the same
            // duration so that the machine stops itself after preBurnTime seconds.
            motor->command(Motor::RunSpeedCal, preBurnSpeed, preBurnTime);
            timeDisplay.setReferenceTime();
            runCountTimer.start();
            runsCounted = 0;
            spinTimer.start();
        } else {
            // On later ticks the LCD shows the drive's own remaining run time.
            timeDisplay.displayTimeRemaining(motor->runTimeRemaining());
        }
        if (msg == RUN_BUTTON) {
            oxel->lcd->display_ABORTING(3);
            oxel->lcd->update();
            // Clearing stopped sends the machine home after the abort and ends it with 61 rather
            // than 57.
            stopped = false;
            state = STOP;
        }
        break;
    case STOP:
        if (onEntry) {
            // Run counting ends with the spin. spinTimer keeps running, but stopCycling ignores it
            // outside SPIN.
            runCountTimer = StepTimer();
            motor->command(Motor::Abort, 0, 0);
        }
        awaitCommand(Motor::Abort, RE_ENABLE);
        break;
    case RE_ENABLE:
        if (onEntry)
            motor->command(Motor::Enable, 0, 0);
        awaitCommand(Motor::Enable, INDEX);
        break;
    case INDEX:
        if (onEntry) {
            motor->command(Motor::CaptureIndex, 0, 0);
            // Only the full-time path clears burnIn.pre, which is written through a fresh Config.
            if (stopped)
                Config().setBooleanValue(QStringLiteral("burnIn.pre"), false);
        }
        // Completion is checked on every tick, including the entry tick that sent the command.
        if (motor->commandComplete(Motor::CaptureIndex)) {
            if (stopped) {
                exitCode = EXIT_SPUN;
                result = FSM_DONE;
            } else {
                state = GO_HOME;
            }
        }
        break;
    case GO_HOME:
        if (onEntry)
            motor->command(Motor::GoToPosition, oxel->machineData->home, Oxel::DEFAULT_HOME_HOLD_TIME);
        awaitCommand(Motor::GoToPosition, RE_CAPTURE);
        break;
    case RE_CAPTURE:
        if (onEntry)
            actuator->capture();
        if (actuator->state.load() == OxelActuator::CAPTURED)
            state = DISABLE;
        break;
    case DISABLE:
        if (onEntry)
            motor->command(Motor::Disable, 0, 0);
        if (motor->commandComplete(Motor::Disable)) {
            // The aborted path ends with the rotor captured, the drive disabled and the lid latch
            // opened.
            oxel->lidLatch->open();
            exitCode = EXIT_ABORTED;
            result = FSM_DONE;
        }
        break;
    default:
        break;
    }
}

QString PreBurnFsm::stateName(int state)
{
    switch (state) {
    case ENABLE: return QStringLiteral("ENABLE");
    case RETRACTOR_OUT: return QStringLiteral("RETRACTOR_OUT");
    case SPIN: return QStringLiteral("SPIN");
    case STOP: return QStringLiteral("STOP");
    case RE_ENABLE: return QStringLiteral("RE_ENABLE");
    case INDEX: return QStringLiteral("INDEX");
    case GO_HOME: return QStringLiteral("GO_HOME");
    case RE_CAPTURE: return QStringLiteral("RE_CAPTURE");
    case DISABLE: return QStringLiteral("DISABLE");
    }
    // Unknown values come back as their number; for example, 57 gives "57".
    return QString::number(state);
}
