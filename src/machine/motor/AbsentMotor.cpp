// The stand-in for a rotor drive that start-up could not create.
#include "machine/motor/AbsentMotor.h"

#include "Log.h"

bool AbsentMotor::command(MotorCommand code, int a, int b)
{
    LOG_CON_FILE(LogLevel::ERROR, QStringLiteral("No rotor drive: command %1 (%2, %3) refused").arg(int(code)).arg(a).arg(b));
    return false;
}
