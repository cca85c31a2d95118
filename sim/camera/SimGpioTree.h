// The sysfs GPIO tree of the instrument's lines as plain files under the path root.
#pragma once

#include <QList>

// The simulator makes "/sys/class/gpio/export" and, for each line the program drives, the
// "direction" ("in") and "value" ("0") files of "gpioN", so the program's GPIO code runs its
// real file I/O against them.
namespace SimGpioTree {

// The camera's lines (take-image, to-idle, camera-reset, camera-error) and the motion chip's two.
QList<int> instrumentLines();
// Creates the tree for the lines; false when a file cannot be made.
bool create(const QList<int>& lines = instrumentLines());

}  // namespace SimGpioTree
