// The simulated instrument's storage: mount table, internal storage and the USB stick.
#include "SimStorage.h"

#include "MountTable.h"
#include "platform/PathRoot.h"
#include "platform/sim/SimMountTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace SimStorage {

namespace {

// A device node stands in as an empty file.
bool makeNode(const QString& device)
{
    const QString path = PathRoot::map(device);
    QDir().mkpath(QFileInfo(path).path());
    QFile node(path);
    // An existing node is left as it is, not truncated. Otherwise, opening it for writing creates
    // an empty file.
    return node.exists() || node.open(QIODevice::WriteOnly);
}

bool removeNode(const QString& device)
{
    const QString path = PathRoot::map(device);
    // A node that is already gone counts as removed, so taking the stick out or pulling it twice
    // still succeeds.
    return !QFileInfo::exists(path) || QFile::remove(path);
}

}  // namespace

bool setUp()
{
    // The steps run in order and stop at the first failure: the mount folder, then the device
    // node, then the mount table, which is written whole with just the two lines.
    return QDir().mkpath(PathRoot::map(INTERNAL_MOUNT)) && makeNode(INTERNAL_DEVICE) &&
           SimMountTable::write({SimMountTable::line(ROOT_DEVICE, QStringLiteral("/")),
                                 SimMountTable::line(INTERNAL_DEVICE, INTERNAL_MOUNT, QStringLiteral("vfat"))});
}

bool stickIn()
{
    // The folder and node are made again even when the stick is already in, so a pulled stick gets
    // its device node back.
    if (!QDir().mkpath(PathRoot::map(STICK_MOUNT)) || !makeNode(STICK_DEVICE))
        return false;
    // When the mount line is already there, no second line is added.
    if (MountTable::hasMountPoint(MountTable::read(), STICK_MOUNT))
        return true;
    return SimMountTable::add(SimMountTable::line(STICK_DEVICE, STICK_MOUNT, QStringLiteral("vfat")));
}

bool stickOut()
{
    // The node and the mount line are both removed before the results are combined, so one failing
    // does not skip the other.
    const bool nodeGone = removeNode(STICK_DEVICE);
    const bool lineGone = SimMountTable::removeMountPoint(STICK_MOUNT);
    QDir folder(PathRoot::map(STICK_MOUNT));
    // The folder goes last, with everything written on it.
    return nodeGone && lineGone && (!folder.exists() || folder.removeRecursively());
}

bool stickPull()
{
    // Only the device node goes; the mount line and folder stay behind.
    return removeNode(STICK_DEVICE);
}

}  // namespace SimStorage
