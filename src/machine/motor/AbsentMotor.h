// The stand-in for a rotor drive that start-up could not create.
#pragma once

#include "machine/motor/Motor.h"

// Refuses every command and never completes one, reports nothing moving and no time left, so the
// machines and the motor slice may call the drive as always while the fault that start-up raised
// for the missing drive keeps the instrument disabled.
class AbsentMotor final : public Motor {
    Q_OBJECT
public:
    bool init() override { return false; }
    void setLink(PacketLink*) override {}
    // Logs the refusal; false.
    bool command(MotorCommand code, int a, int b) override;
    bool commandComplete(MotorCommand) override { return false; }
    bool isEnabled() override { return false; }
    bool isDisabled() override { return false; }
    int position() override { return 0; }
    int speed() override { return 0; }
    bool speedCheckError() override { return false; }
    int runTimeRemaining() override { return 0; }
    void motorSlice_20Hz() override {}
};
