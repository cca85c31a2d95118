// The simulator's commands for the EEPROM, the actuator and the temperatures.
#pragma once

#include <QByteArray>
#include <QString>

class SimInstrument;

// Lines the simulator takes on its standard input (BOARD is "io" or "motor"):
//   eeprom read|write silent|answer   requests of that kind go unanswered / are answered again
//   eeprom short N|off                read replies carry at most N data bytes
//   actuator silent|answer            commands go unanswered and nothing moves / normal again
//   actuator stuck|free               moves end half way with status 2 / reach their target
//   temp io INTAKE EXHAUST            the I/O board's readings (degrees F, 1024 no reading)
//   temp motor INTAKE EXHAUST FET SUPPLY
//   temp BOARD silent|answer          temperature queries go unanswered / are answered again
//   alarm BOARD SENSOR TEMP           a temperature alarm
namespace SimDeviceCommands {

// As SimCommands::execute, for the commands above.
bool execute(SimInstrument& instrument, const QByteArray& line, QString* error);

}  // namespace SimDeviceCommands
