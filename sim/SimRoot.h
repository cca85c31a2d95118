// The simulator's root directory, checked and made before anything is put under it.
#pragma once

#include <QString>

namespace SimRoot {

// Makes `root` (the text of OXEL_ROOT) the simulator's root directory. The boards replace
// <root>/dev/ttyACM0 and 1 with links, so an unset root and one that resolves to the host's own
// "/" ("//", "/.", "/tmp/..", a link to "/") are refused before anything is made. Returns the
// line that says why the root cannot be used, empty once the directory exists.
QString make(const QString& root);

}  // namespace SimRoot
