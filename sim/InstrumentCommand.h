// A console command that acts on the simulated instrument, as its dispatch tables hold it.
#pragma once

#include "ConsoleHelp.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <span>

class SimInstrument;

struct InstrumentCommand {
    const char* name;
    CommandHelp help;
    // Runs the command on its words (the name first); a refusal is left in `error`.
    void (*run)(SimInstrument& instrument, const QList<QByteArray>& words, QString* error);
};

// Runs the first entry of `table` named by the line's first word (a command of several forms has
// an entry, and a help line, for each); false when the table has no such name.
inline bool runInstrumentCommand(std::span<const InstrumentCommand> table, SimInstrument& instrument,
                                 const QByteArray& line, QString* error)
{
    const QList<QByteArray> words = line.simplified().split(' ');
    for (const InstrumentCommand& command : table) {
        if (words[0] == command.name) {
            command.run(instrument, words, error);
            return true;
        }
    }
    return false;
}
