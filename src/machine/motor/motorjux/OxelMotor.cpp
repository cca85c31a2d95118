// The motor-board drive: commands as packets, state from the board's reports.
#include "machine/motor/motorjux/OxelMotor.h"

#include "Log.h"
#include "Oxel.h"
#include "machine/BoardCommand.h"
#include "machine/config/Config.h"
#include "machine/link/PacketLink.h"
#include "machine/motor/motorjux/FakeMotor.h"
#include "machine/motor/motorjux/OxelMotorRecipient.h"

namespace {

// Appends a step unless the sequence is full.
void addStep(RunSeq* sequence, int seconds, int rpm)
{
    // Steps beyond MAX_STEPS are dropped without a word, so steps[] is never overrun.
    if (sequence->count >= RunSeq::MAX_STEPS)
        return;
    sequence->steps[sequence->count++] = RunStep{uint16_t(seconds), uint16_t(rpm), 0, 0};
}

bool devSpeed()
{
    Oxel* oxel = Oxel::Instance();
    // This is false when there is no instance, no config or no such key. The normal speeds are
    // then used.
    return oxel && oxel->config && oxel->config->booleanValue(QStringLiteral("motor.devSpeed"), false);
}

}  // namespace

OxelMotor::OxelMotor(const QString& name_, WallClock wallClock_)
    : name(name_), wallClock(wallClock_ ? std::move(wallClock_) : WallClock([] { return ::time(nullptr); }))
{
    // The end time starts at now, so runTimeRemaining() is 0 until a later end time is stored.
    runEndTime.store(wallClock(), std::memory_order_relaxed);
    DPRINTF(LogLevel::ALL, "OxelMotor constructor(%s)\n", CSTR(name));
}

OxelMotor::~OxelMotor() = default;

bool OxelMotor::init()
{
    DPRINTF(LogLevel::ALL, ": %s\n", CSTR(name));
    // Never freed: the link may hand it a report as long as the link lives.
    recipient = new OxelMotorRecipient(this);
    // Only these report types are routed to the recipient. With no link, nothing is registered,
    // and reports can only come from the simulator.
    QList<int> types{MotorBoardPacket::SEEK_STATUS, MotorBoardPacket::RUN_STATUS, MotorBoardPacket::RUN_SPEED,
                     MotorBoardPacket::ABORT, MotorBoardPacket::MOTOR_STATUS};
    if (link)
        link->setHandler(recipient, &types);
    // Setting Reinitialize as the last command lets commandComplete(Reinitialize) return true at
    // once, because doReinitialize clears busy and failed.
    lastCommand.store(Reinitialize);
    doReinitialize();
    return true;
}

bool OxelMotor::command(MotorCommand code, int a, int b)
{
    // The code is stored before dispatch, even for a refused command. A poll for the command
    // before it then returns false.
    lastCommand.store(code, std::memory_order_release);
    switch (code) {
    case CaptureIndex:
        return doCaptureIndex();
    case Enable:
        return doEnable();
    case Disable:
        return doDisable();
    case GoToPosition:
        return doGoToPosition(a, b);
    case RunProfile:
        return doRunProfile(a != 0);
    case RunSpeedCheck:
        return doRunSpeedCheck();
    case Abort:
        return doAbort();
    case GetPosition:
        return doGetPosition();
    case RunSpeedCal:
        return doRunSpeedCal(a, b);
    case Reinitialize:
        return doReinitialize();
    }
    // This is reached only for a value outside the enumerators, because the switch names each of
    // them.
    DPRINTF(LogLevel::ALL, ": %s: invalid command: %d\n", CSTR(name), int(code));
    return false;
}

bool OxelMotor::commandComplete(MotorCommand code)
{
    // A command counts as complete only if it is the last one started, busy has been cleared and
    // it has not failed.
    if (code != lastCommand.load(std::memory_order_acquire) || busy.load(std::memory_order_acquire))
        return false;
    return !failed.load(std::memory_order_acquire);
}

int OxelMotor::runTimeRemaining()
{
    // Both times are in wall-clock seconds. An end time in the past gives 0, never a negative
    // value.
    const time_t remaining = runEndTime.load(std::memory_order_acquire) - wallClock();
    return remaining > 0 ? int(remaining) : 0;
}

bool OxelMotor::doCaptureIndex()
{
    DPRINTF(LogLevel::ALL, ": %s\n", CSTR(name));
    // Index capture needs an initialised, enabled drive with no command in progress.
    if (!pmdInit.load() || !motorEnabled.load() || busy.load(std::memory_order_acquire)) {
        DPRINTF(LogLevel::ALL, ": %s: pmdInit/mEnab/busy = %d/%d/%d\n", CSTR(name), int(pmdInit.load()),
                int(motorEnabled.load()), int(busy.load()));
        return false;
    }
    motorIndexed.store(false);
    failed.store(false);
    // busy is set before the command goes out, so a report that arrives quickly clears it only
    // after it is set.
    busy.store(true, std::memory_order_release);
    if (simulator) {
        // The simulator is called directly. Its reports come back through the same recipient that
        // board packets use.
        simulator->indexRotor();
        return true;
    }
    BoardCommand::sendWord(link, MotorBoardPacket::CAPTURE_INDEX, 0);
    return true;
}

bool OxelMotor::doEnable()
{
    DPRINTF(LogLevel::ALL, ": %s\n", CSTR(name));
    failed.store(false);
    motorEnabled.store(true);
    busy.store(false, std::memory_order_release);
    return true;
}

bool OxelMotor::doDisable()
{
    DPRINTF(LogLevel::ALL, "OxelMotor::doDisable(%s)\n", CSTR(name));
    // Bookkeeping only: a run on the board goes on, but the drive no longer waits for it.
    failed.store(false);
    motorEnabled.store(false);
    busy.store(false, std::memory_order_release);
    return true;
}

bool OxelMotor::doGoToPosition(int target, int holdSeconds)
{
    DPRINTF(LogLevel::ALL, ": %s: position = %d: holdtime = %d\n", CSTR(name), target, holdSeconds);
    if (!motorIndexed.load() || !motorEnabled.load() || busy.load(std::memory_order_acquire)) {
        DPRINTF(LogLevel::ALL, "OxelMotor::doGoToPosition(%s): FAILED: mIndx/mEnab/busy/pos = %d/%d/%d/%d\n",
                CSTR(name), int(motorIndexed.load()), int(motorEnabled.load()), int(busy.load()), target);
        return false;
    }
    failed.store(false);
    // The hold excursions of the previous seek are cleared before a new hold starts.
    maxHoldExcursion.store(0);
    minHoldExcursion.store(0);
    busy.store(true, std::memory_order_release);
    // The board takes the target within one revolution: the low 11 bits.
    const SeekPacket seek{uint16_t(target & (COUNTS_PER_REVOLUTION - 1)), uint16_t(holdSeconds)};
    if (simulator) {
        // The simulator takes the hold in milliseconds; the board packet carries seconds.
        simulator->seekTo(seek.target, holdSeconds * 1000);
        return true;
    }
    Packet packet;
    fillPacket(&packet, MotorBoardPacket::SEEK, seek);
    link->sendPacket(&packet);
    return true;
}

bool OxelMotor::mayRun()
{
    DPRINTF(LogLevel::ALL, ": %s\n", CSTR(name));
    // All three run commands need an indexed, enabled drive that is idle.
    if (motorIndexed.load() && motorEnabled.load() && !busy.load(std::memory_order_acquire))
        return true;
    DPRINTF(LogLevel::ALL, ": %s: mIndx/mEnab/busy = %d/%d/%d\n", CSTR(name), int(motorIndexed.load()),
            int(motorEnabled.load()), int(busy.load()));
    return false;
}

void OxelMotor::startRun(const RunSeq& sequence, bool profileFlag)
{
    failed.store(false);
    speedError.store(false);
    runFailure.store(false);
    // The run's error flags are cleared before busy is published, so pollers do not see an old
    // error for the new run.
    busy.store(true, std::memory_order_release);
    if (simulator) {
        simulator->runSequence(&sequence);
        return;
    }
    // The record is zero-initialised, so the step slots beyond the count go out as zeros.
    RunSequencePacket run{};
    run.sequence = sequence;
    run.profileFlag = profileFlag ? 1 : 0;
    Packet packet;
    fillPacket(&packet, MotorBoardPacket::RUN_SEQUENCE, run);
    link->sendPacket(&packet);
}

bool OxelMotor::doRunProfile(bool profileFlag)
{
    if (!mayRun())
        return false;
    lastSpeed.store(0);
    RunSeq sequence{};
    if (devSpeed()) {
        LOG_CON_FILE(LogLevel::INFO, QStringLiteral("RUNNING AT SLOW SPEED"));
        // The slow profile takes 45 seconds in total, and the normal one takes 300 seconds.
        addStep(&sequence, 15, 1500);
        addStep(&sequence, 30, 2500);
    } else {
        addStep(&sequence, 15, 5000);
        addStep(&sequence, 285, 11000);
    }
    startRun(sequence, profileFlag);
    return true;
}

bool OxelMotor::doRunSpeedCheck()
{
    if (!mayRun())
        return false;
    RunSeq sequence{};
    if (devSpeed())
        addStep(&sequence, 15, 1500);
    else
        addStep(&sequence, 30, 5000);
    startRun(sequence, false);
    return true;
}

bool OxelMotor::doRunSpeedCal(int rpm, int seconds)
{
    if (!mayRun())
        return false;
    RunSeq sequence{};
    // The speed and duration are passed on unchecked. The simulated board rejects, for example,
    // 20000 RPM, which is above MAX_RPM.
    addStep(&sequence, seconds, rpm);
    startRun(sequence, true);
    return true;
}

bool OxelMotor::doAbort()
{
    DPRINTF(LogLevel::ALL, ": %s: mEnab/dInProg/busy = %d/%d/%d\n", CSTR(name), int(motorEnabled.load()), 0,
            int(busy.load()));
    // While the drive is disabled, an abort sends nothing and leaves busy unchanged, but it still
    // returns true.
    if (!motorEnabled.load())
        return true;
    failed.store(false);
    busy.store(true, std::memory_order_release);
    if (simulator)
        simulator->abort();
    else
        BoardCommand::send(link, MotorBoardPacket::ABORT);
    return true;
}

bool OxelMotor::doGetPosition()
{
    DPRINTF(LogLevel::ALL, ": %s\n", CSTR(name));
    // Reading the position needs an index, but unlike the other commands it does not need the
    // drive to be enabled.
    if (!motorIndexed.load() || busy.load(std::memory_order_acquire)) {
        DPRINTF(LogLevel::ALL, ": %s: mIndx/mEnab/busy = %d/%d/%d\n", CSTR(name), int(motorIndexed.load()),
                int(motorEnabled.load()), int(busy.load()));
        return false;
    }
    failed.store(false);
    busy.store(true, std::memory_order_release);
    if (simulator)
        simulator->queryMotorStatus();
    else
        BoardCommand::send(link, MotorBoardPacket::MOTOR_STATUS);
    return true;
}

bool OxelMotor::doReinitialize()
{
    DPRINTF(LogLevel::ALL, ": %s\n", CSTR(name));
    failed.store(false);
    // After reinitialising, the drive is enabled but not indexed, so an index capture must come
    // before any seek or run.
    motorIndexed.store(false);
    motorEnabled.store(true);
    pmdInit.store(true);
    busy.store(false, std::memory_order_release);
    return true;
}
