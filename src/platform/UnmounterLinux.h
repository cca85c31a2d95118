// Unmounting on the instrument's board: the kernel's umount2.
#pragma once

#include "platform/Unmounter.h"

class UnmounterLinux final : public Unmounter {
public:
    int umount2(const QString& mountPoint, int flags) override;
};
