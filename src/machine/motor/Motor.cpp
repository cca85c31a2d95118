// The rotor drive interface and the factory that picks the back-end.
#include "machine/motor/Motor.h"

#include "machine/motor/motorjux/OxelMotor.h"
#include "machine/motor/motorpmd/MotorController.h"

Motor* Motor::factory(const QString& name, Motor::type driveType)
{
    switch (driveType) {
    case MotionChip:
        return new MotorController();
    case MotorBoard:
        return new OxelMotor(name);
    default:
        return nullptr;
    }
}
