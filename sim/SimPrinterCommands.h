// The simulator's commands for the internal and the external printer.
#pragma once

#include <QByteArray>
#include <QString>

class SimInstrument;

// Lines the simulator takes on its standard input, for the internal printer's status replies
// (each holds until changed, so a fault repeats at every query):
//   printer status normal|headup|paperout|nearend|notready|headtemp|headvoltage|hardware|CODE
//                                  the status code of every reply (CODE 0 to 255)
//   printer busy N                 the next N replies carry the busy bit, later ones not
//   printer silent|answer          queries go unanswered / are answered again
//   printer late MS|off            each reply goes out MS milliseconds after its query
// and for the external printer's device node:
//   extprinter present|absent      the FIFO is made and drained / removed
namespace SimPrinterCommands {

// As SimCommands::execute, for the commands above.
bool execute(SimInstrument& instrument, const QByteArray& line, QString* error);

}  // namespace SimPrinterCommands
