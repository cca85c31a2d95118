// The simulated kernel's mount table: "/proc/mounts" under the path root.
#include "platform/sim/SimMountTable.h"

#include "MountTable.h"
#include "platform/PathRoot.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace SimMountTable {

// Each space, tab, newline or backslash becomes a backslash and three octal digits, as the kernel
// writes them: a space is \040, a backslash \134. This keeps fields split only at plain spaces.
QByteArray escape(const QString& field)
{
    QByteArray escaped;
    for (const char c : field.toUtf8()) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\\')
            escaped += '\\' + QByteArray::number(int(uchar(c)), 8).rightJustified(3, '0');
        else
            escaped += c;
    }
    return escaped;
}

QByteArray line(const QString& device, const QString& mountPoint, const QString& type)
{
    // The type is not escaped. The options and the two zero fields are fixed, so each line has six
    // fields.
    return escape(device) + ' ' + escape(mountPoint) + ' ' + type.toUtf8() + " rw,relatime 0 0";
}

bool write(const QList<QByteArray>& lines)
{
    const QString path = PathRoot::map(QLatin1String(MountTable::PATH));
    // Creates the folder of the table under the root, so a first mount can be written into a fresh
    // root.
    QDir().mkpath(QFileInfo(path).path());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    for (const QByteArray& text : lines)
        file.write(text + '\n');
    return file.commit();
}

namespace {

QList<QByteArray> currentLines()
{
    QList<QByteArray> lines;
    // Blank lines, such as the one after the last newline, are dropped so that rewriting does not
    // pile them up.
    for (const QByteArray& text : MountTable::read().lines)
        if (!text.isEmpty())
            lines.append(text);
    return lines;
}

}  // namespace

bool add(const QByteArray& text)
{
    QList<QByteArray> lines = currentLines();
    lines.append(text);
    // The new mount is appended, so it becomes the last line for its point and is the one
    // UnmounterSim removes first.
    return write(lines);
}

bool removeMountPoint(const QString& mountPoint)
{
    QList<QByteArray> lines = currentLines();
    // Removes every line for the point at once, not just the last one.
    lines.removeIf([&](const QByteArray& text) { return MountTable::parseLine(text).mountPoint == mountPoint; });
    return write(lines);
}

}  // namespace SimMountTable
