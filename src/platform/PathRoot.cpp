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
    return root() + absolutePath;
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
    const QString current = root();
    if (current.isEmpty())
        return true;
    // The text folded ("/x/.." is "/" even where /x does not exist yet), then the directory the
    // kernel reaches through every link.
    const QString absolute = QDir(current).absolutePath();
    return QDir::cleanPath(absolute) == QLatin1String("/") || QFileInfo(absolute).canonicalFilePath() == QLatin1String("/");
}

}  // namespace PathRoot
