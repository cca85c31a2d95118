// The receiver of the motor board's reports.
#pragma once

#include "machine/link/PacketRecipient.h"
#include "machine/motor/motorjux/OxelMotor.h"

// Turns each report into changes of the drive's flags, position, speed and run end time, raises
// the drive's faults from the board's failure codes, posts the run-step event and watches the
// rotor while the board holds a position. Runs on the link's thread; a report shorter than its
// record is logged and ignored.
class OxelMotor::OxelMotorRecipient : public PacketRecipient {
public:
    explicit OxelMotorRecipient(OxelMotor* owner) : m_owner(owner) {}

    void receive(int linkId, const Packet* packet) override;

    void processSeekStatus(const SeekStatusPacket& report);
    void processRunStatus(const RunStatusPacket& report);
    void processRunSpeed(const RunSpeedPacket& report);
    void processAbortStatus(const AbortStatusPacket& report);
    void processMotorStatus(const MotorStatusPacket& report);
    // The hold watch: widens the logged excursions from the hold reference.
    void handlePositionChange(int position);

    // The fault of a seek or run failure parameter, NO_FAULT for a parameter without one.
    static e_fault seekFault(int parameter);
    static e_fault runFault(int parameter);
    // Whether a run failure parameter marks the run as failed for a physical cause.
    static bool setsRunFailure(int parameter);

private:
    OxelMotor* m_owner;
};
