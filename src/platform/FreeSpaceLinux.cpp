// Free space on the instrument's board: the kernel's statvfs.
#include "platform/FreeSpaceLinux.h"

#include "platform/PathRoot.h"

#include <sys/statvfs.h>

std::optional<qint64> FreeSpaceLinux::statvfsKb(const QString& path)
{
    struct statvfs info {};
    if (::statvfs(path.toLocal8Bit().constData(), &info) != 0)
        return std::nullopt;
    // Blocks available to an unprivileged user, as df counts them.
    return qint64((unsigned long long)info.f_bavail * info.f_frsize / 1024);
}

std::optional<qint64> FreeSpaceLinux::availableKb(const QString& folder)
{
    return statvfsKb(PathRoot::map(folder));
}
