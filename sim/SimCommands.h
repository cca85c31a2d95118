// The simulator's commands for a person or a test, one line each.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

class SimInstrument;

// The console's lines for the boards' keys and reports, the lid, and the memory, network and
// storage figures under the root, one entry each in the table of SimCommands.cpp with the line
// "help" shows for it; then those of SimDeviceCommands (EEPROM, actuator, temperatures) and
// SimPrinterCommands.
namespace SimCommands {

// Carries out `line`. False when its first word names none of these commands; `error` then
// stays empty. A known command with bad arguments returns true and sets `error`.
bool execute(SimInstrument& instrument, const QByteArray& line, QString* error);

// Appends the help lines of these commands and of SimDeviceCommands and SimPrinterCommands.
void appendHelp(QByteArray& out);

// `word` (decimal, or hexadecimal with 0x) as a 16-bit number, or false with `error` set.
bool number(const QByteArray& word, uint16_t* value, QString* error);

}  // namespace SimCommands
