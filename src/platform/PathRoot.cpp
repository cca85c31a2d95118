// Places every fixed absolute path of the instrument under one root directory.
#include "platform/PathRoot.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QStandardPaths>

namespace {

QMutex rootMutex;
QString currentRoot;
bool rootKnown = false;

QString normalised(QString root)
{
    while (root.endsWith(QLatin1Char('/')))
        root.chop(1);
    return root;
}

// `absolutePath` folded as the kernel resolves it from "/", by its text alone: empty names and
// "." go, and ".." takes away the name before it, or nothing at "/" ("/.." is "/"), so no path
// climbs above the root. A path that names a folder (a trailing "/", ".", or "..") keeps its
// trailing slash, which callers append names to.
QString folded(const QString& absolutePath)
{
    QStringList names;
    for (const QString& name : absolutePath.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (name == QLatin1String("."))
            continue;
        if (name == QLatin1String("..")) {
            if (!names.isEmpty())
                names.removeLast();
            continue;
        }
        names.append(name);
    }
    QString path = QLatin1Char('/') + names.join(QLatin1Char('/'));
    const bool folder = absolutePath.endsWith(QLatin1Char('/')) || absolutePath.endsWith(QLatin1String("/."))
                        || absolutePath.endsWith(QLatin1String("/.."));
    if (folder && !names.isEmpty())
        path += QLatin1Char('/');
    return path;
}

}  // namespace

namespace PathRoot {

QString root()
{
    QMutexLocker lock(&rootMutex);
    if (!rootKnown) {
        currentRoot = normalised(qEnvironmentVariable("OXEL_ROOT", QStringLiteral("/")));
        rootKnown = true;
    }
    return currentRoot;
}

void setRoot(const QString& newRoot)
{
    QMutexLocker lock(&rootMutex);
    if (newRoot.isEmpty()) {
        rootKnown = false;
        return;
    }
    currentRoot = normalised(newRoot);
    rootKnown = true;
}

QString map(const QString& absolutePath)
{
    if (!absolutePath.startsWith(QLatin1Char('/')))
        return absolutePath;
    const QString current = root();
    // At the host's own "/" (the board's) the text stays as written: the kernel folds it there,
    // through the links it meets.
    if (current.isEmpty())
        return absolutePath;
    return current + folded(absolutePath);
}

QString mapProgram(const QString& program)
{
    if (program.contains(QLatin1Char('/')))
        return map(program);
    QStringList directories;
    for (const QString& directory : qEnvironmentVariable("PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        // A relative entry would be searched in the host's working directory.
        if (directory.startsWith(QLatin1Char('/')))
            directories.append(map(directory));
    }
    // With no directories findExecutable would search the host's own PATH.
    if (program.isEmpty() || directories.isEmpty())
        return QString();
    return QStandardPaths::findExecutable(program, directories);
}

bool isHostRoot()
{
    return isHostRoot(root());
}

bool isHostRoot(const QString& directory)
{
    if (directory.isEmpty())
        return true;
    // The text folded ("/x/.." is "/" even where /x does not exist yet), then the directory the
    // kernel reaches through every link.
    const QString absolute = QDir(directory).absolutePath();
    return QDir::cleanPath(absolute) == QLatin1String("/") || QFileInfo(absolute).canonicalFilePath() == QLatin1String("/");
}

}  // namespace PathRoot
