// The simulator console's help: an entry a command, taken from the tables that dispatch them,
// and the word wrapping that keeps the console's lines within a terminal's width.
#include "ConsoleHelp.h"

namespace {

// The column the summaries start in; forms that reach it put their summary on the next line.
constexpr qsizetype SUMMARY_COLUMN = 44;
// The blanks between the forms and their summary, at least.
constexpr qsizetype GAP = 2;

}  // namespace

void appendWrapped(QByteArray& out, const QByteArray& text, qsizetype indent)
{
    qsizetype column = out.size() - (out.lastIndexOf('\n') + 1);
    bool first = true;
    for (const QByteArray& word : text.simplified().split(' ')) {
        if (!first) {
            if (column + 1 + word.size() > CONSOLE_WIDTH) {
                out.append('\n').append(indent, ' ');
                column = indent;
            } else {
                out.append(' ');
                ++column;
            }
        }
        out.append(word);
        column += word.size();
        first = false;
    }
}

void appendHelp(QByteArray& out, std::span<const CommandHelp> commands)
{
    for (const CommandHelp& command : commands) {
        const qsizetype start = out.size();
        out.append("  ").append(command.forms);
        const qsizetype formsEnd = out.size() - start;
        if (formsEnd + GAP > SUMMARY_COLUMN)
            out.append('\n').append(SUMMARY_COLUMN, ' ');
        else
            out.append(SUMMARY_COLUMN - formsEnd, ' ');
        appendWrapped(out, command.summary, SUMMARY_COLUMN);
        out.append('\n');
    }
}
