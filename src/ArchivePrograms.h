// The archive programs "tar" and "gzip": found once by absolute path, run with their end checked.
#pragma once

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

// Both programs are started from absolute paths, never through a shell or a later search.
namespace ArchivePrograms {

// What `done` receives for a program that failed to start or crashed.
inline constexpr int NOT_RUN = -1;

struct Paths {
    // Empty when the program is not on the search path.
    QString tar;
    QString gzip;
};

// Both programs looked up on the search path now.
Paths find();

// Starts `program` with `arguments` on `process`. Its end reaches `done` once, on `context`'s
// thread: the exit code after a normal exit, NOT_RUN after a crash or a failure to start (an
// empty program path is a failure to start).
void start(QProcess* process, QObject* context, const QString& program, const QStringList& arguments,
           const std::function<void(int)>& done);

}  // namespace ArchivePrograms
