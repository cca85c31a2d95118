// Places every fixed absolute path of the instrument under one root directory.
#pragma once

#include <QString>

// The instrument's file system paths ("/root/config/", "/dev/ttyACM0", "/sys/class/gpio", ...) are
// written as on the board and go through map(), which puts them under the root taken from the
// environment variable OXEL_ROOT (default "/"). Tests and the simulator give each run its own root.
namespace PathRoot {

// The root directory, without a trailing slash ("" for "/").
QString root();

// Replaces the root for this process (tests); an empty text falls back to OXEL_ROOT again.
void setRoot(const QString& root);

// `absolutePath` as it is on the instrument, placed under the root. A relative path is returned
// unchanged.
QString map(const QString& absolutePath);

}  // namespace PathRoot
