// The archive programs "tar" and "gzip": found once by absolute path, run with their end checked.
#include "ArchivePrograms.h"

#include <QStandardPaths>

#include <memory>

namespace ArchivePrograms {

Paths find()
{
    return {QStandardPaths::findExecutable(QStringLiteral("tar")), QStandardPaths::findExecutable(QStringLiteral("gzip"))};
}

void start(QProcess* process, QObject* context, const QString& program, const QStringList& arguments,
           const std::function<void(int)>& done)
{
    // A crash reports both an error and an end; the first report is the only one passed on.
    auto reported = std::make_shared<bool>(false);
    QObject::connect(process, &QProcess::finished, context, [reported, done](int exitCode, QProcess::ExitStatus status) {
        if (std::exchange(*reported, true))
            return;
        done(status == QProcess::NormalExit ? exitCode : NOT_RUN);
    });
    QObject::connect(process, &QProcess::errorOccurred, context, [reported, done](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart || std::exchange(*reported, true))
            return;
        done(NOT_RUN);
    });
    process->start(program, arguments, QIODevice::ReadWrite);
}

}  // namespace ArchivePrograms
