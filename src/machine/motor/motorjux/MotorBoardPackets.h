// The motor board's packet types and the payload records of its commands and reports.
#pragma once

#include "machine/link/Packet.h"

#include <cstdint>
#include <cstring>

// Packet types of the motor board link.
namespace MotorBoardPacket {
constexpr uint16_t CAPTURE_INDEX = 946;
constexpr uint16_t SEEK = 947;
constexpr uint16_t SEEK_STATUS = 948;
constexpr uint16_t RUN_SEQUENCE = 949;
constexpr uint16_t RUN_STATUS = 950;
constexpr uint16_t RUN_SPEED = 951;
constexpr uint16_t ABORT = 952;
constexpr uint16_t MOTOR_STATUS = 953;
}  // namespace MotorBoardPacket

// The payload records below hold 16-bit words only, in wire order; the words are little-endian
// on the wire as they are in memory on the instrument's processors, so a record is copied to and
// from a packet's payload as it is.

// One step of a run sequence: its duration and speed, and two words the board does not use.
struct RunStep {
    uint16_t seconds;
    uint16_t rpm;
    uint16_t reserved1;
    uint16_t reserved2;
};

// A run sequence: the step count and ten step slots; slots beyond the count are zero.
struct RunSeq {
    static constexpr int MAX_STEPS = 10;
    uint16_t count;
    RunStep steps[MAX_STEPS];
};

// Payload of the run-sequence command 949.
struct RunSequencePacket {
    uint16_t profileFlag;
    RunSeq sequence;
};
static_assert(sizeof(RunSequencePacket) == 84, "run sequence payload is 84 bytes");

// Payload of the seek command 947.
struct SeekPacket {
    uint16_t target;
    uint16_t holdSeconds;
};

// Report 948: status; position, or the failure parameter when the status is a failure.
struct SeekStatusPacket {
    uint16_t status;
    uint16_t position;
};

// Report 950: status; step number or failure parameter; seconds left in the whole sequence.
struct RunStatusPacket {
    uint16_t status;
    uint16_t param;
    uint16_t remaining;
};

// Report 951: the speed in RPM (a longer payload carries more the drive does not read).
struct RunSpeedPacket {
    uint16_t speed;
};

// Report 952: the abort's status.
struct AbortStatusPacket {
    uint16_t status;
};

// Reply 953: position; flags bit 0 indexed, 1 spinning, 2 seeking, 3 holding.
struct MotorStatusPacket {
    uint16_t position;
    uint16_t flags;
};

// A packet of `type` whose payload is `record`.
template <typename Record>
void fillPacket(Packet* packet, uint16_t type, const Record& record)
{
    static_assert(sizeof(Record) <= Packet::MAX_PAYLOAD);
    packet->type = type;
    packet->length = uint16_t(sizeof(Record));
    std::memcpy(packet->payload, &record, sizeof(Record));
}

// The record at the start of `packet`'s payload; the caller has checked its length.
template <typename Record>
Record recordOf(const Packet* packet)
{
    Record record;
    std::memcpy(&record, packet->payload, sizeof(Record));
    return record;
}
