// The simulated instrument's storage: mount table, internal storage and the USB stick.
#pragma once

#include <QString>

// The table "/proc/mounts" under the path root lists the flash root "/" and the internal USB
// storage "/mnt/storage" (device node present), and the stick while it is in. Putting the stick
// in makes its folder, its mount line and its device node; taking it out removes all three (with
// what was written on it); pulling it removes only the device node, as a stick yanked without
// unmounting leaves a stale mount line and folder behind.
namespace SimStorage {

inline const QString ROOT_DEVICE = QStringLiteral("/dev/root");
inline const QString INTERNAL_DEVICE = QStringLiteral("/dev/sda1");
inline const QString INTERNAL_MOUNT = QStringLiteral("/mnt/storage");
inline const QString STICK_DEVICE = QStringLiteral("/dev/sdb1");
inline const QString STICK_MOUNT = QStringLiteral("/mnt/usbstick");

// The mount table with the root and the internal storage, their folders and the internal
// storage's device node. False when something cannot be written.
bool setUp();
bool stickIn();
bool stickOut();
bool stickPull();

}  // namespace SimStorage
