// Unmounting in a PC run: the line of the simulated mount table goes, nothing of the host's.
#pragma once

#include "platform/Unmounter.h"

// Removes the last line of "/proc/mounts" under the path root whose mount point is the one given
// (the file system mounted last there), rewriting the table whole. Refuses with EPERM when the
// path root is the host's own "/", whose mount table is the kernel's.
class UnmounterSim final : public Unmounter {
public:
    int umount2(const QString& mountPoint, int flags) override;
};
