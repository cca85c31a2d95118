// A list of chip commands sent one after another, each waiting for its reply.
#include "machine/motor/motorpmd/PmdCmdSequence.h"

#include "Log.h"

PmdCmdSequence::PmdCmdSequence(std::initializer_list<PmdCommand*> commands)
{
    init(commands);
    DPRINTF(LogLevel::DEBUG, ": count: %d\n", int(list.size()));
}

void PmdCmdSequence::init(std::initializer_list<PmdCommand*> commands)
{
    for (PmdCommand* command : commands)
        list.append(command);
}

PmdCommand* PmdCmdSequence::first()
{
    failedFlag.store(false);
    cursor = 1;
    return list.isEmpty() ? nullptr : list.first();
}

PmdCommand* PmdCmdSequence::next()
{
    if (cursor >= list.size())
        return nullptr;
    return list[cursor++];
}
