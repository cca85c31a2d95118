// The kernel's mount table, read for every question about what is mounted where.
#include "MountTable.h"

#include "Log.h"
#include "platform/PathRoot.h"
#include "platform/Platform.h"
#include "platform/Unmounter.h"

#include <QFile>
#include <QFileInfo>

#include <sys/mount.h>

namespace MountTable {

Table read()
{
    Table table;
    QFile file(PathRoot::map(QLatin1String(PATH)));
    // The table is returned not opened, with no lines.
    if (!file.open(QIODevice::ReadOnly))
        return table;
    table.opened = true;
    // The kernel's table reports no size: read until the end.
    const QByteArray text = file.readAll();
    // The error is checked after readAll: a read error keeps what came before it.
    table.readError = file.error() != QFileDevice::NoError;
    // A final line feed leaves an empty last line, which parses to an empty mount point.
    table.lines = text.split('\n');
    return table;
}

QString decodeField(const QByteArray& field)
{
    QByteArray bytes;
    bytes.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        // Bounds-checked, so a backslash near the end of a field is copied as it is.
        const auto octal = [&](qsizetype at) { return at < field.size() && field[at] >= '0' && field[at] <= '7'; };
        if (field[i] == '\\' && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
            // Three octal digits make one byte. For example, "\040" gives 4*8 = 32, a blank, so
            // "/mnt/my\040disk" decodes to "/mnt/my disk".
            bytes += char(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) | (field[i + 3] - '0'));
            i += 3;
        } else {
            bytes += field[i];
        }
    }
    return QString::fromUtf8(bytes);
}

Entry parseLine(const QByteArray& line)
{
    // split always gives at least one element, even for an empty line, so fields[0] exists.
    const QList<QByteArray> fields = line.split(' ');
    Entry entry;
    entry.device = decodeField(fields[0]);
    if (fields.size() >= 2)
        entry.mountPoint = decodeField(fields[1]);
    return entry;
}

bool hasMountPoint(const Table& table, const QString& mountPoint)
{
    for (const QByteArray& line : table.lines)
        if (parseLine(line).mountPoint == mountPoint)
            return true;
    return false;
}

bool hasMountPointStartingWith(const Table& table, const QString& prefix)
{
    for (const QByteArray& line : table.lines) {
        const QString mountPoint = parseLine(line).mountPoint;
        if (!mountPoint.isEmpty() && mountPoint.startsWith(prefix))
            return true;
    }
    return false;
}

void unmountStaleDisks()
{
    const Table table = read();
    // An unopened table counts as no lines, so nothing is unmounted.
    const qsizetype count = table.opened ? table.lines.size() : 0;
    DPRINTF(LogLevel::DEBUG, ": # mount entries: %d\n", int(count));
    for (qsizetype i = 0; i < count; ++i) {
        // The test is on the raw line, before decoding.
        if (!table.lines[i].startsWith("/dev/sd"))
            continue;
        const Entry entry = parseLine(table.lines[i]);
        DPRINTF(LogLevel::DEBUG, ": %s %s\n", CSTR(entry.device), CSTR(entry.mountPoint));
        // The device node is looked up under the path root.
        if (QFileInfo::exists(PathRoot::map(entry.device))) {
            DPRINTF(LogLevel::DEBUG, ": exists: %s\n", CSTR(entry.device));
            continue;
        }
        // The result is only printed; a failure goes on to the next line.
        const int result = Platform::unmounter().umount2(entry.mountPoint, MNT_FORCE | UMOUNT_NOFOLLOW);
        DPRINTF(LogLevel::DEBUG, ": unmount: %s %s\n", CSTR(entry.mountPoint), result == 0 ? "successful" : "FAILED");
    }
}

}  // namespace MountTable
