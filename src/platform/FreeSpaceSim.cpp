// Free space in a PC run: the mapped folder's file system, unless a figure was set for it.
#include "platform/FreeSpaceSim.h"

#include "platform/FreeSpaceLinux.h"
#include "platform/PathRoot.h"
#include "platform/sim/SimFreeSpace.h"

std::optional<qint64> FreeSpaceSim::availableKb(const QString& folder)
{
    const std::optional<qint64> figure = SimFreeSpace::figure(folder);
    if (figure)
        return figure;
    return FreeSpaceLinux::statvfsKb(PathRoot::map(folder));
}
