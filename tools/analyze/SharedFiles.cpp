#include "SharedFiles.h"

#include "OutputFile.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <sys/stat.h>

namespace SharedFiles {

namespace {

// What tells one file from another: its device and inode, or for a name that names no file yet
// the path it would have, its folder's links resolved.
QString identity(const QString& path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) == 0)
        return QStringLiteral("%1:%2").arg(status.st_dev).arg(status.st_ino);
    const QFileInfo info(path);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return (folder.isEmpty() ? info.absolutePath() : folder) + QLatin1Char('/') + info.fileName();
}

// Whether the output at `path` is written where it stands (an open descriptor, a device, a named
// pipe) rather than replaced by a new file, so that a second output there adds to the first.
bool writtenInPlace(const QString& path)
{
    const QFileInfo info(path);
    return OutputFile::namedDescriptor(path) >= 0 || (info.exists() && !info.isFile() && !info.isDir());
}

}  // namespace

QString problem(const QList<Output>& outputs, const QStringList& inputs, const QString& truth)
{
    // The files read, by identity: an output written there would replace one before or while it
    // is read.
    QHash<QString, QString> read;
    for (const QString& input : inputs)
        read.insert(identity(input), QStringLiteral("the input ") + input);
    if (!truth.isEmpty())
        read.insert(identity(truth), QStringLiteral("the truth file ") + truth);
    QHash<QString, const Output*> written;
    for (const Output& output : outputs) {
        const QString key = identity(output.path);
        const QString subject = output.option + QLatin1Char(' ') + output.given;
        if (read.contains(key)) {
            const QString shown = output.path == output.given ? QString() : output.path + QLatin1Char(' ');
            return QStringLiteral("%1: %2is the same file as %3").arg(subject, shown, read.value(key));
        }
        // A file replaced by one output and then by the other keeps only the second.
        const Output* first = written.value(key);
        if (first && first->option != output.option && !writtenInPlace(output.path)) {
            const QString both = first->path == output.path
                                     ? output.path
                                     : QStringLiteral("%1 and %2, one file").arg(first->path, output.path);
            return QStringLiteral("%1 %2 and %3: would both write %4; each output needs a file of its own")
                .arg(first->option, first->given, subject, both);
        }
        written.insert(key, &output);
    }
    return QString();
}

}  // namespace SharedFiles
