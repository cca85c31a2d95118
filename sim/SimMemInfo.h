// The simulated kernel's memory figures: "/proc/meminfo" under the path root.
#pragma once

#include <QtGlobal>

// Writes the file as the kernel lays it out (name, value right-aligned, " kB"), with MemFree as
// given; the program checks its free memory there.
namespace SimMemInfo {

constexpr qint64 TOTAL_KB = 256000;
// What the simulator starts with: well above the program's least free memory.
constexpr qint64 DEFAULT_FREE_KB = 128000;

// False when the file cannot be written.
bool write(qint64 freeKb);

}  // namespace SimMemInfo
