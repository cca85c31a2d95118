// The descriptors a program was started with open for writing: where the person running it sent
// its output (a shell's ">", "2>>", "3>"), as opposed to descriptors the program opened itself.
#pragma once

#include <sys/stat.h>

namespace StartingOutputs {

// Records the descriptors open for writing now, each with the file it is open on. A program
// calls it first in main, before it opens any descriptor of its own; a later call replaces the
// record.
void record();

// Tells that the recorded `descriptor` is now reached at `now`, as when the program puts another
// file at its number for a while and keeps the original at another: `now` equal to `descriptor`
// tells it is back.
void moved(int descriptor, int now);

// The descriptor to write through for the recorded `descriptor`, or -1 when it was not recorded
// or is no longer open for writing on the file it was started with.
int reach(int descriptor);

// The descriptor to write through for a recorded descriptor open on the same file as `status`
// (a stat() result), the recorded `preferred` when several are; -1 when none is.
int reachSameFile(const struct stat& status, int preferred);

}  // namespace StartingOutputs
