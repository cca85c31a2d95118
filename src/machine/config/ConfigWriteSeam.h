// The point in the configuration write where a test may cut in.
#pragma once

// Kept apart from the Config class: the program never sets it.
namespace ConfigWriteSeam {

// Called after the temporary file is complete on disk and before it is renamed over the
// configuration; null in the program. Tests count writes with it or end the process there.
extern void (*beforeRename)();

}  // namespace ConfigWriteSeam
