// The simulator console's help: one line a command, taken from the tables that dispatch them.
#include "ConsoleHelp.h"

#include <algorithm>

namespace {

// The column the summaries start in; longer forms push their summary to the right.
constexpr qsizetype SUMMARY_COLUMN = 44;

}  // namespace

void appendHelp(QByteArray& out, std::span<const CommandHelp> commands)
{
    for (const CommandHelp& command : commands) {
        const qsizetype start = out.size();
        out.append("  ").append(command.forms);
        out.append(std::max<qsizetype>(2, SUMMARY_COLUMN - (out.size() - start)), ' ');
        out.append(command.summary).append('\n');
    }
}
