// Unmounting in a PC run: the line of the simulated mount table goes, nothing of the host's.
#include "platform/UnmounterSim.h"

#include "MountTable.h"
#include "platform/PathRoot.h"
#include "platform/sim/SimMountTable.h"

#include <cerrno>
#include <utility>

UnmounterSim::UnmounterSim() : writeTable(SimMountTable::write) {}

UnmounterSim::UnmounterSim(TableWriter writer) : writeTable(std::move(writer)) {}

int UnmounterSim::umount2(const QString& mountPoint, int /*flags*/)
{
    // Under the host's own root the table is the kernel's, which must not be rewritten.
    if (PathRoot::isHostRoot())
        return EPERM;
    const MountTable::Table table = MountTable::read();
    // A table that cannot be read has nothing mounted, so the answer is the same as for an
    // unmounted point.
    if (!table.opened)
        return EINVAL;
    QList<QByteArray> kept;
    qsizetype unmounted = -1;
    // The last match wins, the mount stacked last over the point: with lines for P, Q, P, index 2
    // is removed.
    for (qsizetype i = 0; i < table.lines.size(); ++i)
        if (MountTable::parseLine(table.lines[i]).mountPoint == mountPoint)
            unmounted = i;
    if (unmounted < 0)
        return EINVAL;
    // Blank lines are dropped along with the unmounted one, so the rewritten table has no gaps.
    for (qsizetype i = 0; i < table.lines.size(); ++i)
        if (i != unmounted && !table.lines[i].isEmpty())
            kept.append(table.lines[i]);
    return writeTable(kept) ? 0 : EIO;
}
