// The simulator console's help: one line a command, taken from the tables that dispatch them.
#pragma once

#include <QByteArray>

#include <span>

// A command as the help shows it: the forms it takes and, in a few words, what it does.
struct CommandHelp {
    const char* forms;
    const char* summary;
};

// Appends "  FORMS  SUMMARY" and a line end for each of `commands`, the summaries lined up.
void appendHelp(QByteArray& out, std::span<const CommandHelp> commands);

// The same for every entry of a dispatch table, whose entries hold their help as `help`.
template <class Table>
void appendTableHelp(QByteArray& out, const Table& table)
{
    for (const auto& entry : table)
        appendHelp(out, {&entry.help, 1});
}
