// The support archive's clean-up of the stick's mount point: stale mounts and a leftover folder.
#include "menus/SupportFileMenu.h"

#include "GuardedDir.h"
#include "Log.h"
#include "MountTable.h"
#include "platform/PathRoot.h"

void SupportFileMenu::cleanMountEntries()
{
    // Delegated entirely; it is static because it needs no state of the menu.
    MountTable::unmountStaleDisks();
}

void SupportFileMenu::cleanMountPoint()
{
    const MountTable::Table table = MountTable::read();
    // With no table there is no way to tell whether the folder holds a mounted stick, so deleting
    // would risk the stick's files.
    if (!table.opened) {
        DPRINTF(LogLevel::DEBUG, ": mount table unreadable: nothing deleted\n");
        return;
    }
    // A mount point that begins with this path also keeps the folder, so a mount below it is
    // covered as well.
    const bool mounted = MountTable::hasMountPointStartingWith(table, mountPoint);
    DPRINTF(LogLevel::DEBUG, ": usb drive %s mounted\n", mounted ? "is" : "NOT");
    if (mounted)
        return;
    const QFileInfo folder(PathRoot::map(mountPoint));
    // The folder is removed as an entry of its opened parent. If the parent cannot be opened,
    // nothing is deleted.
    const std::optional<GuardedDir> parentFolder = GuardedDir::open(folder.path());
    if (parentFolder)
        rmDirTree(0, *parentFolder, folder.fileName());
}

void SupportFileMenu::rmDirTree(int depth, const GuardedDir& parentFolder, const QString& entryName)
{
    const QString path = parentFolder.pathOf(entryName);
    DPRINTF(LogLevel::DEBUG, ": %d: enter: %s\n", depth, CSTR(path));
    // Any entry that is not a folder is removed as a file.
    if (parentFolder.kindOf(entryName) == GuardedDir::Kind::Folder) {
        const std::optional<GuardedDir> folder = parentFolder.subfolder(entryName);
        // Refusing to open such a folder keeps the walk out of a mounted file system; the folder
        // and its contents stay.
        if (!folder) {
            DPRINTF(LogLevel::DEBUG, ": %d: kept, a mount point or on another device: %s\n", depth, CSTR(path));
        } else {
            const QList<GuardedDir::Entry> entries = folder->entries();
            DPRINTF(LogLevel::DEBUG, ": %d: dir content size: %d\n", depth, int(entries.size()));
            for (qsizetype i = 0; i < entries.size(); ++i)
                DPRINTF(LogLevel::DEBUG, ": %d: %d: %s\n", depth, int(i), CSTR(folder->pathOf(entries[i].name)));
            // Depth first: the entries below a folder are each tried before the folder itself.
            // Example: "usbstick/a/b" removes b, then a, then usbstick.
            for (const GuardedDir::Entry& entry : entries)
                rmDirTree(depth + 1, *folder, entry.name);
            // A kept entry below leaves the folder with contents. The result is only logged, and
            // the walk carries on with the siblings.
            const bool deleted = parentFolder.removeFolder(entryName);
            DPRINTF(LogLevel::DEBUG, ": %d: dir: %s : %s\n", depth, CSTR(path), deleted ? "deleted" : "FAILED to delete");
        }
    } else {
        const bool deleted = parentFolder.removeFile(entryName);
        DPRINTF(LogLevel::DEBUG, ": %d: %s : %s\n", depth, CSTR(path), deleted ? "deleted" : "FAILED to delete");
    }
    DPRINTF(LogLevel::DEBUG, ": %d: exit: %s\n", depth, CSTR(path));
}
