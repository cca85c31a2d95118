// The motion chip's commands that the program uses, each fixing its opcode, data and reply.
#pragma once

#include "machine/motor/motorpmd/PmdCommand.h"

// Chip units: 2048 encoder counts a revolution, a servo cycle of 51.2 us; velocity in counts per
// cycle and acceleration in counts per cycle squared, both with 16 fractional bits.
namespace PmdUnits {
// Revolutions per second as chip velocity (1 rev/s gives 6872).
int velocity(float revPerSecond);
// Revolutions per second squared as chip acceleration (8.526667 rev/s^2 gives 3).
int acceleration(float revPerSecondSquared);
// Chip velocity back to revolutions per second.
float revPerSecond(int chipVelocity);
}  // namespace PmdUnits

// Data position of every command.
constexpr int PMD_DATA = 4;

// Target position of a position move, counts.
class PmdSetPosition : public PmdCommand {
public:
    explicit PmdSetPosition(int position = 0) : PmdCommand(0x10, 4, 0) { set(position); }
    void set(int position) { setat(PMD_DATA, position); }
};

// Profile velocity, given in revolutions per second.
class PmdSetVelocity : public PmdCommand {
public:
    explicit PmdSetVelocity(float revPerSecond = 0) : PmdCommand(0x11, 4, 0) { set(revPerSecond); }
    void set(float revPerSecond) { setat(PMD_DATA, PmdUnits::velocity(revPerSecond)); }
};

// Profile acceleration, given in revolutions per second squared.
class PmdSetAcceleration : public PmdCommand {
public:
    explicit PmdSetAcceleration(float revPerSecondSquared = 0) : PmdCommand(0x90, 4, 0) { set(revPerSecondSquared); }
    void set(float revPerSecondSquared) { setat(PMD_DATA, PmdUnits::acceleration(revPerSecondSquared)); }
    // The acceleration that goes from `from` to `to` rev/s in `seconds`.
    void set(float from, float to, float seconds) { set((to - from) / seconds); }
};

// Profile deceleration, given in revolutions per second squared.
class PmdSetDeceleration : public PmdCommand {
public:
    explicit PmdSetDeceleration(float revPerSecondSquared = 0) : PmdCommand(0x91, 4, 0) { set(revPerSecondSquared); }
    void set(float revPerSecondSquared) { setat(PMD_DATA, PmdUnits::acceleration(revPerSecondSquared)); }
    // The deceleration that goes from `from` down to `to` rev/s in `seconds`.
    void set(float from, float to, float seconds) { set((from - to) / seconds); }
};

// One parameter of the position loop (0 kp, 1 ki, 2 ilimit, 3 kd, 5 kout, 6 kvff, 7 kaff).
class PmdSetPositionLoop : public PmdCommand {
public:
    PmdSetPositionLoop(short parameter, int value) : PmdCommand(0x67, 6, 0) { set(parameter, value); }
    void set(short parameter, int value)
    {
        setat(PMD_DATA, parameter);
        setat(PMD_DATA + 2, value);
    }
};

// Motor bias, signed.
class PmdSetMotorBias : public PmdCommand {
public:
    explicit PmdSetMotorBias(short bias = 0) : PmdCommand(0x0F, 2, 0) { set(bias); }
    void set(short bias) { setat(PMD_DATA, bias); }
};

// The position error at which the chip stops the motor, counts.
class PmdSetPositionErrorLimit : public PmdCommand {
public:
    explicit PmdSetPositionErrorLimit(int limit = 0) : PmdCommand(0x97, 4, 0) { set(limit); }
    void set(int limit) { setat(PMD_DATA, limit); }
};

// Redefines the actual position, counts.
class PmdSetActualPosition : public PmdCommand {
public:
    explicit PmdSetActualPosition(int position = 0) : PmdCommand(0x4D, 4, 0) { set(position); }
    void set(int position) { setat(PMD_DATA, position); }
};

class PmdGetActualPosition : public PmdCommand {
public:
    PmdGetActualPosition() : PmdCommand(0x37, 0, 4) {}
};

class PmdGetPositionError : public PmdCommand {
public:
    PmdGetPositionError() : PmdCommand(0x99, 0, 4) {}
};

class PmdClearPositionError : public PmdCommand {
public:
    PmdClearPositionError() : PmdCommand(0x47, 0, 0) {}
};

// The position captured at the last index mark.
class PmdGetCaptureValue : public PmdCommand {
public:
    PmdGetCaptureValue() : PmdCommand(0x36, 0, 4) {}
};

class PmdGetEventStatus : public PmdCommand {
public:
    PmdGetEventStatus() : PmdCommand(0x31, 0, 2) {}
};

// Resets the event-status bits of `mask`: the chip takes the complement, the bits it keeps.
class PmdResetEventStatus : public PmdCommand {
public:
    explicit PmdResetEventStatus(unsigned short mask = 0) : PmdCommand(0x34, 2, 0) { set(mask); }
    void set(unsigned short mask) { setat(PMD_DATA, short(uint16_t(~mask))); }
};

class PmdGetActivityStatus : public PmdCommand {
public:
    PmdGetActivityStatus() : PmdCommand(0xA6, 0, 2) {}
};

// Motor output on (0x0037) or off (0x0035).
class PmdSetOperatingMode : public PmdCommand {
public:
    explicit PmdSetOperatingMode(bool on = false) : PmdCommand(0x65, 2, 0) { set(on); }
    void set(bool on) { setat(PMD_DATA, short(on ? 0x0037 : 0x0035)); }
};

// Profile mode: 1 velocity, 0 position (trapezoidal).
class PmdSetProfileMode : public PmdCommand {
public:
    explicit PmdSetProfileMode(bool velocity = false) : PmdCommand(0xA0, 2, 0) { set(velocity); }
    void set(bool velocity) { setat(PMD_DATA, short(velocity ? 1 : 0)); }
};

// How the next update stops the profile: abruptly (1) or smoothly (2).
class PmdSetStopMode : public PmdCommand {
public:
    explicit PmdSetStopMode(bool abrupt = false) : PmdCommand(0xD0, 2, 0) { set(abrupt); }
    void set(bool abrupt) { setat(PMD_DATA, short(abrupt ? 1 : 2)); }
};

// The chip's cycle counter.
class PmdGetTime : public PmdCommand {
public:
    PmdGetTime() : PmdCommand(0x3E, 0, 4) {}
};

// Makes the buffered profile values take effect.
class PmdUpdate : public PmdCommand {
public:
    PmdUpdate() : PmdCommand(0x1A, 0, 0) {}
};

class PmdNop : public PmdCommand {
public:
    PmdNop() : PmdCommand(0x00, 0, 0) {}
};

class PmdReset : public PmdCommand {
public:
    PmdReset() : PmdCommand(0x39, 0, 0) {}
};

class PmdGetVersion : public PmdCommand {
public:
    PmdGetVersion() : PmdCommand(0x8F, 0, 4) {}
};

class PmdGetPositionLoop : public PmdCommand {
public:
    explicit PmdGetPositionLoop(short parameter = 0) : PmdCommand(0x68, 2, 4) { set(parameter); }
    void set(short parameter) { setat(PMD_DATA, parameter); }
};

class PmdGetActualVelocity : public PmdCommand {
public:
    PmdGetActualVelocity() : PmdCommand(0xAD, 0, 4) {}
    // The last reply in revolutions per second.
    float get() const { return PmdUnits::revPerSecond(value); }
};

// The cycle counter, asked with four zero data bytes.
class PmdGetTimeSpecial : public PmdCommand {
public:
    PmdGetTimeSpecial() : PmdCommand(0x3E, 4, 4) {}
};

// Raw frames of fixed command lists: the given data bytes, no reply data.
class PmdCmd0Byte : public PmdCommand {
public:
    explicit PmdCmd0Byte(int opcode) : PmdCommand(opcode, 0, 0) {}
};

class PmdCmd2Byte : public PmdCommand {
public:
    PmdCmd2Byte(int opcode, int b1, int b2);
};

class PmdCmd4Byte : public PmdCommand {
public:
    PmdCmd4Byte(int opcode, int b1, int b2, int b3, int b4);
};

class PmdCmd6Byte : public PmdCommand {
public:
    PmdCmd6Byte(int opcode, int b1, int b2, int b3, int b4, int b5, int b6);
};
