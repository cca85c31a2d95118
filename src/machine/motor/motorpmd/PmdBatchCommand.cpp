// Several chip commands written at once, their replies parsed in order.
#include "machine/motor/motorpmd/PmdBatchCommand.h"

#include "Log.h"

PmdBatchCommand::PmdBatchCommand(const QList<PmdCommand*>& members) : list(members)
{
    DPRINTF(LogLevel::DEBUG, ": count: %d\n", int(list.size()));
}

QByteArray PmdBatchCommand::compose(const char* name)
{
    frame.clear();
    for (PmdCommand* member : list)
        frame.append(member->compose(name));
    // The parse restarts at the first member with the batch's failed flag cleared. Each member's
    // compose has already cleared its own flag.
    current = 0;
    failedFlag = false;
    return frame;
}

int PmdBatchCommand::parse(QByteArray& buffer, const char* name)
{
    // current persists across calls. A member that returns 1 (reply incomplete) is resumed on the
    // next call with more bytes, and members already parsed are not parsed again.
    for (; current < list.size(); ++current) {
        PmdCommand* member = list[current];
        if (member->parse(buffer, name) == 1)
            return 1;
        if (member->failed()) {
            DPRINTF(LogLevel::DEBUG, ": %s: command FAILED (index = %d)\n", name, current);
            failedFlag = true;
            return 0;
        }
    }
    return 0;
}

void PmdBatchCommand::timedout(const char* name)
{
    DPRINTF(LogLevel::DEBUG, ": %s (index = %d)\n", name, current);
    // Only the batch is marked failed; its members' flags are left as they are.
    failedFlag = true;
}
