// Whether a file system is mounted at a path, and its free space.
#include "MountPt.h"

#include "Log.h"
#include "MountTable.h"
#include "machine/FaultHandler.h"
#include "platform/FreeSpace.h"
#include "platform/PathRoot.h"
#include "platform/Platform.h"

#include <algorithm>
#include <limits>

namespace {

QString withSlash(QString path)
{
    // The slash lets "/mnt/usb" and "/mnt/usb/" compare equal.
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

// The mount table, with fault 500 when it cannot be opened or read to its end.
MountTable::Table readTable(const QString& where)
{
    const MountTable::Table table = MountTable::read();
    const QString name = PathRoot::map(QLatin1String(MountTable::PATH));
    // The fault is raised, but the table is still returned. Its lines are empty when it was not
    // opened, and partial after a read error.
    if (!table.opened)
        reportFault(e_fault(500), QStringLiteral("Could not open file %1 : %2").arg(name, where));
    else if (table.readError)
        reportFault(e_fault(500), QStringLiteral("Error reading file %1 : %2").arg(name, where));
    return table;
}

}  // namespace

long MountPt::freeSpace(QString path)
{
    path = withSlash(path);
    QString mountedAt;
    // The loop keeps going after a match, so the last matching line, the mount stacked on top,
    // wins.
    for (const QByteArray& line : readTable(LOC_FULL).lines) {
        const QString mountPoint = MountTable::parseLine(line).mountPoint;
        if (!mountPoint.isEmpty() && withSlash(mountPoint) == path)
            mountedAt = mountPoint;
    }
    QString available;
    if (!mountedAt.isEmpty()) {
        const std::optional<qint64> kb = Platform::freeSpace().availableKb(mountedAt);
        if (kb)
            available = QString::number(std::min<qint64>(*kb, std::numeric_limits<qint32>::max()));
    }
    LOG_CON_FILE(LogLevel::ALL, QStringLiteral("available_bytes = %1").arg(available));
    // An empty string gives 0 from toInt: nothing is mounted there, or the query failed.
    return available.toInt();
}

bool MountPt::isValid(QString path)
{
    bool valid = false;
    for (const QByteArray& line : readTable(LOC_FULL).lines) {
        const QString mountPoint = MountTable::parseLine(line).mountPoint;
        if (!mountPoint.isEmpty() && withSlash(mountPoint) == path)
            valid = true;
    }
    return valid;
}
