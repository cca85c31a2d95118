// The burn-in's clean-up of the stick's mount point: stale mounts and what was left in its folder.
#include "fsm/BurnInEndOfRun.h"

#include "GuardedDir.h"
#include "Log.h"
#include "MountTable.h"
#include "Oxel.h"
#include "platform/PathRoot.h"

#include <QFileInfo>

namespace {

void removeFolderTree(const GuardedDir& parent, const QString& name);

// Deletes every listed entry of `folder`: its folders first, depth first, then its files and
// links (a link itself, never its target). Hidden entries are not listed and stay.
void removeEntries(const GuardedDir& folder)
{
    const QList<GuardedDir::Entry> entries = folder.entries();
    for (const GuardedDir::Entry& entry : entries)
        if (entry.kind == GuardedDir::Kind::Folder)
            removeFolderTree(folder, entry.name);
    for (const GuardedDir::Entry& entry : entries) {
        if (entry.kind != GuardedDir::Kind::Folder) {
            DPRINTF(LogLevel::DEBUG, " -- Removing File: %s\n", CSTR(folder.pathOf(entry.name)));
            folder.removeFile(entry.name);
        }
    }
}

// Deletes the sub-folder `name` of `parent` with its entries; it stays when hidden entries are
// left in it. A mount point and a folder on another device are never entered.
void removeFolderTree(const GuardedDir& parent, const QString& name)
{
    const std::optional<GuardedDir> folder = parent.subfolder(name);
    if (!folder) {
        DPRINTF(LogLevel::DEBUG, " -- Kept, a mount point or on another device: %s\n", CSTR(parent.pathOf(name)));
        return;
    }
    removeEntries(*folder);
    parent.removeFolder(name);
}

}  // namespace

void BurnInEndOfRun::cleanMountEntries()
{
    MountTable::unmountStaleDisks();
}

void BurnInEndOfRun::cleanMountPoint()
{
    const QString mountFolder = Oxel::EXTERNAL_USB_PATH.chopped(1);
    const MountTable::Table table = MountTable::read();
    if (!table.opened) {
        DPRINTF(LogLevel::DEBUG, "Mount table unreadable: nothing deleted in %s\n", CSTR(mountFolder));
        return;
    }
    if (MountTable::hasMountPointStartingWith(table, mountFolder))
        return;
    DPRINTF(LogLevel::DEBUG, "USB Stick not mounted:%s -- DELETE STUFF!!!!\n", CSTR(mountFolder));
    const std::optional<GuardedDir> folder = GuardedDir::open(PathRoot::map(mountFolder));
    if (folder)
        removeEntries(*folder);
}

bool BurnInEndOfRun::deleteFolder(const QString& path)
{
    DPRINTF(LogLevel::DEBUG, "Removing Folder: %s\n", CSTR(path));
    const QFileInfo info(PathRoot::map(path));
    const QString name = info.fileName();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return true;
    const QString parentPath = QFileInfo(info.path()).canonicalFilePath();
    if (parentPath.isEmpty())
        return true;
    const std::optional<GuardedDir> parent = GuardedDir::open(parentPath);
    if (parent && parent->kindOf(name) == GuardedDir::Kind::Folder)
        removeFolderTree(*parent, name);
    return true;
}
