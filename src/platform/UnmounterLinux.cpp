// Unmounting on the instrument's board: the kernel's umount2.
#include "platform/UnmounterLinux.h"

#include "platform/PathRoot.h"

#include <sys/mount.h>

#include <cerrno>

int UnmounterLinux::umount2(const QString& mountPoint, int flags)
{
    return ::umount2(PathRoot::map(mountPoint).toLocal8Bit().constData(), flags) == 0 ? 0 : errno;
}
