// The simulator's commands that show the simulated LCD.
#pragma once

#include <QByteArray>

#include <cstdio>

class SimLcd;

// "lcd" prints the screen as text to `out`; "lcd png FILE" writes it as a PNG to FILE (a host
// path; the rest of the line, so it may hold blanks) and says so on `out`, or why not on `err`.
// Returns false when `command` is neither, leaving it to the caller.
bool runLcdCommand(SimLcd& lcd, const QByteArray& command, FILE* out, FILE* err);
// Appends the help lines of these two commands.
void appendLcdHelp(QByteArray& out);
