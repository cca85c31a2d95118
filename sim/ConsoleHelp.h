// The simulator console's help: an entry a command, taken from the tables that dispatch them,
// and the word wrapping that keeps the console's lines within a terminal's width.
#pragma once

#include <QByteArray>

#include <span>

// The columns of the terminal that the console's lines fit in.
constexpr qsizetype CONSOLE_WIDTH = 80;

// A command as the help shows it: the forms it takes and, in a few words, what it does.
struct CommandHelp {
    const char* forms;
    const char* summary;
};

// Appends `text` to `out`, broken at its blanks so that no line passes CONSOLE_WIDTH: the first
// word goes on the line `out` ends in, and each further line starts `indent` blanks in. A word
// wider than a line is never split; it stands alone on its line. Appends no line end after it.
void appendWrapped(QByteArray& out, const QByteArray& text, qsizetype indent);

// Appends "  FORMS  SUMMARY" and a line end for each of `commands`, the summaries lined up and
// wrapped under their first line.
void appendHelp(QByteArray& out, std::span<const CommandHelp> commands);

// The same for every entry of a dispatch table, whose entries hold their help as `help`.
template <class Table>
void appendTableHelp(QByteArray& out, const Table& table)
{
    for (const auto& entry : table)
        appendHelp(out, {&entry.help, 1});
}
