// The simulator's commands for a person or a test, one line each.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

class SimInstrument;

// Lines the simulator takes on its standard input (board is "io" or "motor"):
//   lid open | lid close
//   latch stick | latch free          the latch pulse leaves the lid shut / pops it again
//   press KEY [board] | release KEY [board]
//                                     KEY: run, bumper, escape, up, down, enter; default board io
//   error BOARD CODE                  a global-error report
//   version BOARD NUMBER              the board's software version times 100
//   accel BOARD FIRST SECOND          an accelerometer report
//   memfree KB                        MemFree of the simulated /proc/meminfo
// and those of SimDeviceCommands (EEPROM, actuator, temperatures) and SimPrinterCommands.
namespace SimCommands {

// Carries out `line`. False when its first word names none of these commands; `error` then
// stays empty. A known command with bad arguments returns true and sets `error`.
bool execute(SimInstrument& instrument, const QByteArray& line, QString* error);

// `word` (decimal, or hexadecimal with 0x) as a 16-bit number, or false with `error` set.
bool number(const QByteArray& word, uint16_t* value, QString* error);

}  // namespace SimCommands
