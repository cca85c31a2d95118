// The simulated kernel's mount table: "/proc/mounts" under the path root.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The simulator writes the table at start and when a stick comes or goes; a simulated unmount of
// the program removes its line. Each writer replaces the file whole through a rename, so a
// reader sees one table or the other, never a mix.
namespace SimMountTable {

// The table's lines as the kernel writes them: "device mountpoint type options 0 0".
QByteArray line(const QString& device, const QString& mountPoint, const QString& type = QStringLiteral("ext4"));
// The kernel's escapes in a field of the table: blank, tab, line feed and backslash as \ooo.
QByteArray escape(const QString& field);

// Writes `lines` (each without its line feed) as the whole table. False when it cannot.
bool write(const QList<QByteArray>& lines);
// Appends one line, keeping the others. False when the table cannot be written.
bool add(const QByteArray& line);
// Removes every line mounted at `mountPoint`. False when the table cannot be written.
bool removeMountPoint(const QString& mountPoint);

}  // namespace SimMountTable
