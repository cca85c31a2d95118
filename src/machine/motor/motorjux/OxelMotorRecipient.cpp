// The receiver of the motor board's reports.
#include "machine/motor/motorjux/OxelMotorRecipient.h"

#include "Log.h"
#include "OxelEvent.h"
#include "machine/link/PacketPayload.h"

namespace {

// Ties the length check to the record type, so each case tests the size of the very record it
// reads next.
template <typename Record>
bool holds(const Packet* packet, const QString& receiver)
{
    return payloadHolds(packet, int(sizeof(Record)), receiver);
}

}  // namespace

// Dispatches on packet type. The link id is not used, and a packet of any other type is dropped
// without a log line.
void OxelMotor::OxelMotorRecipient::receive(int, const Packet* packet)
{
    DPRINTF(LogLevel::ALL, ": packet type = %x\n", packet->type);
    const QString& name = m_owner->name;
    switch (packet->type) {
    case MotorBoardPacket::SEEK_STATUS:
        if (holds<SeekStatusPacket>(packet, name))
            processSeekStatus(recordOf<SeekStatusPacket>(packet));
        break;
    case MotorBoardPacket::RUN_STATUS:
        if (holds<RunStatusPacket>(packet, name))
            processRunStatus(recordOf<RunStatusPacket>(packet));
        break;
    case MotorBoardPacket::RUN_SPEED:
        if (holds<RunSpeedPacket>(packet, name))
            processRunSpeed(recordOf<RunSpeedPacket>(packet));
        break;
    case MotorBoardPacket::ABORT:
        if (holds<AbortStatusPacket>(packet, name))
            processAbortStatus(recordOf<AbortStatusPacket>(packet));
        break;
    case MotorBoardPacket::MOTOR_STATUS:
        if (holds<MotorStatusPacket>(packet, name))
            processMotorStatus(recordOf<MotorStatusPacket>(packet));
        break;
    default:
        break;
    }
}

// Parameters 0, 10 to 23 and anything above 24 give NO_FAULT, so such a seek failure only fails
// the command.
e_fault OxelMotor::OxelMotorRecipient::seekFault(int parameter)
{
    switch (parameter) {
    case 1: return e_fault(603);
    case 2: return e_fault(253);
    case 3: return e_fault(254);
    case 4: return e_fault(255);
    case 5: return e_fault(256);
    case 6: return e_fault(257);
    case 7: return e_fault(261);
    case 8: return e_fault(258);
    case 9: return e_fault(259);
    case 24: return e_fault(273);
    default: return NO_FAULT;
    }
}

// Same scheme for runs: 1 to 8 and 20 to 24 carry faults, and parameters 1 and 24 map to the same
// faults as in seekFault.
e_fault OxelMotor::OxelMotorRecipient::runFault(int parameter)
{
    switch (parameter) {
    case 1: return e_fault(603);
    case 2: return e_fault(250);
    case 3: return e_fault(251);
    case 4: return e_fault(252);
    case 5: return e_fault(270);
    case 6: return e_fault(262);
    case 7: return e_fault(269);
    case 8: return e_fault(223);
    case 20: return e_fault(266);
    case 21: return e_fault(267);
    case 22: return e_fault(271);
    case 23: return e_fault(272);
    case 24: return e_fault(273);
    default: return NO_FAULT;
    }
}

bool OxelMotor::OxelMotorRecipient::setsRunFailure(int parameter)
{
    // Parameters 1, 5, 6, 7 and 20 to 24 set runFailure; 2, 3, 4 and 8 raise a fault without
    // setting it.
    return parameter == 1 || parameter == 5 || parameter == 6 || parameter == 7 || (parameter >= 20 && parameter <= 24);
}

void OxelMotor::OxelMotorRecipient::processSeekStatus(const SeekStatusPacket& report)
{
    OxelMotor* drive = m_owner;
    DPRINTF(LogLevel::ALL, ": status = %d, position = %d\n", report.status, report.position);
    // Only status 1 ends a command successfully. Statuses 2 to 9 are progress reports that return
    // without releasing busy, and any other status falls through to the failure path below.
    switch (report.status) {
    case 1:
        DPRINTF(LogLevel::ALL, ": SUCCESSFUL COMPLETION\n");
        drive->failed.store(false);
        drive->lastPosition.store(report.position);
        drive->busy.store(false, std::memory_order_release);
        return;
    case 2:
        DPRINTF(LogLevel::ALL, ": CALIBRATING\n");
        // Calibrating or indexing drops the index until the matching complete report sets it
        // again. Those complete reports clear failed but leave the command busy until status 1
        // arrives.
        drive->motorIndexed.store(false);
        return;
    case 3:
        DPRINTF(LogLevel::ALL, ": CALIBRATING COMPLETE\n");
        drive->motorIndexed.store(true);
        drive->failed.store(false);
        return;
    case 4:
        DPRINTF(LogLevel::ALL, ": INDEXING\n");
        drive->motorIndexed.store(false);
        return;
    case 5:
        DPRINTF(LogLevel::ALL, ": INDEXING COMPLETE\n");
        drive->motorIndexed.store(true);
        drive->failed.store(false);
        return;
    case 6:
        DPRINTF(LogLevel::ALL, ": SEEKING\n");
        return;
    case 7:
        DPRINTF(LogLevel::ALL, ": SEEKING COMPLETE\n");
        // Seek complete records where the hold begins; reports 8 and 9 measure the rotor's drift
        // from this reference.
        drive->holdReference.store(report.position);
        return;
    case 8:
        DPRINTF(LogLevel::ALL, ": SEEKING POSITION CHANGED\n");
        handlePositionChange(report.position);
        return;
    case 9:
        DPRINTF(LogLevel::ALL, ": HOLD EXPIRED\n");
        handlePositionChange(report.position);
        return;
    default:
        break;
    }
    DPRINTF(LogLevel::ALL, ": FAILED: %d\n", report.position);
    drive->failed.store(true);
    drive->busy.store(false, std::memory_order_release);
    // On failure the board puts its failure parameter in the position field, so report.position is
    // a code here, not a position.
    const e_fault code = seekFault(report.position);
    if (code != NO_FAULT)
        drive->raiseFault(code, LOC_FULL);
}

void OxelMotor::OxelMotorRecipient::processRunStatus(const RunStatusPacket& report)
{
    OxelMotor* drive = m_owner;
    DPRINTF(LogLevel::ALL, ": status = %d, param = %d/%d\n", report.status, report.param, report.remaining);
    switch (report.status) {
    case 1:
        DPRINTF(LogLevel::ALL, ": SUCCESSFUL COMPLETION\n");
        drive->lastSpeed.store(0);
        // A finished run sets the end time to now, so runTimeRemaining reads 0. It also drops the
        // index, because the rotor has turned since the index was captured.
        drive->runEndTime.store(drive->now());
        drive->motorIndexed.store(false);
        drive->failed.store(false);
        drive->busy.store(false, std::memory_order_release);
        return;
    case 2:
        DPRINTF(LogLevel::ALL, ": START STEP: step %d  time remaining = %d\n", report.param, report.remaining);
        // The end time is this step's remaining seconds counted from now; for example, remaining
        // 120 at second 1000 gives 1120.
        drive->runEndTime.store(drive->now() + report.remaining, std::memory_order_release);
        drive->motorIndexed.store(false);
        OxelEvent::post(OxelEvent::RUN_STEP_STARTED);
        return;
    case 3:
        DPRINTF(LogLevel::ALL, ": STEP AT SPEED: step %d\n", report.param);
        drive->motorIndexed.store(false);
        return;
    default:
        break;
    }
    DPRINTF(LogLevel::ALL, ": FAILED: %d\n", report.param);
    // A failed run ends the same way as a finished one (end time now, speed 0, index lost) but
    // with failed set.
    drive->runEndTime.store(drive->now());
    drive->failed.store(true);
    drive->motorIndexed.store(false);
    drive->lastSpeed.store(0);
    drive->busy.store(false, std::memory_order_release);
    // For example, parameter 5 sets runFailure and raises its fault, parameter 2 raises a fault
    // only, and parameter 9 does neither.
    if (setsRunFailure(report.param))
        drive->runFailure.store(true);
    const e_fault code = runFault(report.param);
    if (code != NO_FAULT)
        drive->raiseFault(code, LOC_FULL);
}

void OxelMotor::OxelMotorRecipient::processRunSpeed(const RunSpeedPacket& report)
{
    DPRINTF(LogLevel::ALL, ": speed = %6d\n", report.speed);
    // Speed reports only update lastSpeed; they never end a command.
    m_owner->lastSpeed.store(report.speed);
}

void OxelMotor::OxelMotorRecipient::processAbortStatus(const AbortStatusPacket& report)
{
    OxelMotor* drive = m_owner;
    DPRINTF(LogLevel::ALL, ": status = %d\n", report.status);
    // Statuses 2 and 3 are progress only. The command ends on status 1, or on any other status,
    // which fails it and drops the index without raising a fault.
    switch (report.status) {
    case 1:
        DPRINTF(LogLevel::ALL, ": SUCCESSFUL COMPLETION\n");
        drive->lastSpeed.store(0);
        drive->failed.store(false);
        drive->busy.store(false, std::memory_order_release);
        return;
    case 2:
        DPRINTF(LogLevel::ALL, ": ABORTING\n");
        return;
    case 3:
        DPRINTF(LogLevel::ALL, ": ABORT COMPLETE\n");
        return;
    default:
        DPRINTF(LogLevel::ALL, ": FAILED\n");
        drive->failed.store(true);
        drive->motorIndexed.store(false);
        drive->busy.store(false, std::memory_order_release);
        return;
    }
}

void OxelMotor::OxelMotorRecipient::processMotorStatus(const MotorStatusPacket& report)
{
    OxelMotor* drive = m_owner;
    DPRINTF(LogLevel::ALL, ": position/flags = %4d/%04x\n", report.position, report.flags);
    // Ends whatever command is busy without touching failed. Bit 0 of flags sets motorIndexed;
    // bits 1 to 3 are only logged.
    drive->lastPosition.store(report.position);
    drive->motorIndexed.store((report.flags & 1) != 0);
    drive->busy.store(false, std::memory_order_release);
    DPRINTF(LogLevel::ALL, ": position = %d%s\n", report.position, (report.flags & 1) ? "  INDEXED" : "");
    if (report.flags & 2)
        DPRINTF(LogLevel::ALL, ": MOTOR IS SPINNING\n");
    if (report.flags & 4)
        DPRINTF(LogLevel::ALL, ": MOTOR IS SEEKING\n");
    if (report.flags & 8)
        DPRINTF(LogLevel::ALL, ": MOTOR IS HOLDING\n");
}

void OxelMotor::OxelMotorRecipient::handlePositionChange(int position)
{
    OxelMotor* drive = m_owner;
    // The deviation is taken the short way round the rotor. If a revolution is 2048 counts,
    // reference 2040 and position 10 give -2030, which wraps to 18; results fall in -1023 to 1024.
    int deviation = position - drive->holdReference.load();
    if (deviation <= -1024)
        deviation += COUNTS_PER_REVOLUTION;
    else if (deviation > 1024)
        deviation -= COUNTS_PER_REVOLUTION;
    // Each bound only widens, so the two excursions keep the extremes seen so far, with a warning
    // logged each time one widens.
    if (deviation > drive->maxHoldExcursion.load()) {
        drive->maxHoldExcursion.store(deviation);
        LOG_CON_FILE(LogLevel::WARN, QStringLiteral("Rotor Movement Detected maxHoldExcursion = %1").arg(deviation));
    }
    if (deviation < drive->minHoldExcursion.load()) {
        drive->minHoldExcursion.store(deviation);
        LOG_CON_FILE(LogLevel::WARN, QStringLiteral("Rotor Movement Detected maxHoldExcursion = %1").arg(deviation));
    }
}
