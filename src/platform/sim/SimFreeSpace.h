// Free-space figures that a PC run reports in place of the host's: "/sim/freespace" under the root.
#pragma once

#include <QString>

#include <optional>

// One line per folder, "KB FOLDER"; the simulator's "freespace" command and the tests write it,
// the program's simulated free-space query reads it. Folders are instrument paths, compared
// without a trailing "/" ("/" stays "/").
namespace SimFreeSpace {

// The figure set for `folder`, if any.
std::optional<qint64> figure(const QString& folder);
// Sets the figure for `folder`, or with no figure goes back to the host's file system. False
// when the file cannot be written.
bool set(const QString& folder, std::optional<qint64> kb);

}  // namespace SimFreeSpace
