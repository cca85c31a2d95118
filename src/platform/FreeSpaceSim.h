// Free space in a PC run: the mapped folder's file system, unless a figure was set for it.
#pragma once

#include "platform/FreeSpace.h"

// A figure set for the folder in the simulated figures file (SimFreeSpace: the simulator's
// "freespace" command or a test) is reported as it is; otherwise the host's file system under
// the mapped folder is asked.
class FreeSpaceSim final : public FreeSpace {
public:
    std::optional<qint64> availableKb(const QString& folder) override;
};
