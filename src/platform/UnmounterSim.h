// Unmounting in a PC run: the line of the simulated mount table goes, nothing of the host's.
#pragma once

#include "platform/Unmounter.h"

#include <QByteArray>
#include <QList>

#include <functional>

// Removes the last line of "/proc/mounts" under the path root whose mount point is the one given
// (the file system mounted last there), rewriting the table whole. Refuses with EPERM when the
// path root is the host's own "/", whose mount table is the kernel's.
class UnmounterSim final : public Unmounter {
public:
    // What rewrites the table with the lines kept; false when it cannot.
    using TableWriter = std::function<bool(const QList<QByteArray>& lines)>;

    // The simulated table's own writer unless told otherwise (tests that must not write).
    UnmounterSim();
    explicit UnmounterSim(TableWriter writer);

    int umount2(const QString& mountPoint, int flags) override;

private:
    TableWriter writeTable;
};
