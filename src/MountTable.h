// The kernel's mount table, read for every question about what is mounted where.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// "/proc/mounts" under the path root: one line per mount, "device mountpoint type options 0 0",
// fields separated by single blanks, blanks, tabs, line feeds and backslashes inside a field
// written as \040, \011, \012 and \134.
namespace MountTable {

inline constexpr const char* PATH = "/proc/mounts";

struct Entry {
    QString device;
    // The second field, decoded; empty for a line with fewer than two fields.
    QString mountPoint;
};

struct Table {
    bool opened = false;
    // True when reading stopped on an error; `lines` holds what was read before it.
    bool readError = false;
    // The text split at each line feed, empty lines kept (a final line feed gives one).
    QList<QByteArray> lines;
};

// The table now; not `opened` when it cannot be opened.
Table read();
// The device and the mount point of one line.
Entry parseLine(const QByteArray& line);
// A field with the kernel's \ooo escapes turned back into their bytes, as UTF-8 text.
QString decodeField(const QByteArray& field);

// True when some line's mount point is `mountPoint` exactly.
bool hasMountPoint(const Table& table, const QString& mountPoint);
// True when some line's mount point begins with `prefix`.
bool hasMountPointStartingWith(const Table& table, const QString& prefix);

// Force-unmounts (MNT_FORCE | UMOUNT_NOFOLLOW, through the platform) every mount of a "/dev/sd"
// device whose device node is gone: a USB disk pulled without unmounting. Mounts of a device that
// is still there, and of other devices, stay. Each step is a debug print; a failure stops nothing.
// An unreadable table unmounts nothing.
void unmountStaleDisks();

}  // namespace MountTable
