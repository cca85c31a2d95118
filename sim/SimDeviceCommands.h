// The simulator's commands for the EEPROM, the actuator and the temperatures.
#pragma once

#include <QByteArray>
#include <QString>

class SimInstrument;

// The console's lines for the EEPROM, the actuator and the temperatures (BOARD is "io" or
// "motor"; degrees Fahrenheit, 1024 no reading), one entry each in the table of
// SimDeviceCommands.cpp with the line "help" shows for it.
namespace SimDeviceCommands {

// As SimCommands::execute, for the commands above.
bool execute(SimInstrument& instrument, const QByteArray& line, QString* error);
// Appends the help lines of the commands above.
void appendHelp(QByteArray& out);

}  // namespace SimDeviceCommands
