// Unmounting a file system: the kernel's umount2 on the board, the simulated mount table on a PC.
#pragma once

#include <QString>

class Unmounter {
public:
    virtual ~Unmounter() = default;

    // Unmounts the file system mounted at `mountPoint` (an instrument path, placed under the path
    // root) with the umount2 flags `flags` (MNT_FORCE, UMOUNT_NOFOLLOW, ...). 0, or the error
    // number: EINVAL when nothing is mounted there.
    virtual int umount2(const QString& mountPoint, int flags) = 0;
};
