// Free space on the instrument's board: the kernel's statvfs.
#pragma once

#include "platform/FreeSpace.h"

class FreeSpaceLinux final : public FreeSpace {
public:
    std::optional<qint64> availableKb(const QString& folder) override;

    // statvfs of the path as it is, with no figure set: shared with the simulated query.
    static std::optional<qint64> statvfsKb(const QString& path);
};
