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

// `absolutePath` as it is on the instrument, placed under the root. Under a root of its own the
// path is first folded as the kernel folds it from "/" ("/.." is "/", "/a/../b" is "/b"), so that
// no ".." leads out of the root; at the host's "/" it is returned as written. A relative path is
// returned unchanged.
QString map(const QString& absolutePath);

// The file of a program named as on the instrument: an absolute path placed under the root; a
// bare name looked up in the absolute directories of PATH, each placed under the root (on the
// board, whose root is "/", the search the system makes itself), empty when none holds it; any
// other relative path unchanged.
QString mapProgram(const QString& program);

// Whether the root is the host's own "/", taken as the directory it resolves to: "/.", "/tmp/.."
// and a link to "/" are the host's root as much as "/" is.
bool isHostRoot();
// The same of `directory`, a root not yet set; an empty text stands for "/", as in root().
bool isHostRoot(const QString& directory);

}  // namespace PathRoot
