// The simulator's commands for the internal and the external printer.
#pragma once

#include <QByteArray>
#include <QString>

class SimInstrument;

// The console's lines for the internal printer's status replies (each holds until changed, so a
// fault repeats at every query) and the external printer's device node, one entry each in the
// table of SimPrinterCommands.cpp with the line "help" shows for it.
namespace SimPrinterCommands {

// As SimCommands::execute, for the commands above.
bool execute(SimInstrument& instrument, const QByteArray& line, QString* error);
// Appends the help lines of the commands above.
void appendHelp(QByteArray& out);

}  // namespace SimPrinterCommands
