// The free space of a mounted file system, where the instrument asks the df program.
#pragma once

#include <QString>

#include <optional>

class FreeSpace {
public:
    virtual ~FreeSpace() = default;

    // The space available to the program on the file system that holds `folder` (an instrument
    // path, placed under the path root), in kB of 1024 bytes: df's "Available" column. Nothing
    // when the file system cannot be asked (the folder is missing).
    virtual std::optional<qint64> availableKb(const QString& folder) = 0;
};
