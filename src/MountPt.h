// Whether a file system is mounted at a path, and its free space.
#pragma once

#include <QString>

// Both read the kernel's mount table (MountTable); an unreadable table raises fault 500 and
// counts as no mount.
class MountPt {
public:
    virtual ~MountPt() = default;

    // The free space in kB of the file system mounted at `path` ("/" is appended when missing):
    // of the last mount there, from the platform's free-space query. 0 when nothing is mounted
    // there or the query fails; a figure beyond the signed 32-bit range reads as its largest value.
    static long freeSpace(QString path);
    // True when a mount point of the table, with "/" appended when it has none, equals `path` as
    // given: a path without its trailing "/" is never valid.
    static bool isValid(QString path);
};
