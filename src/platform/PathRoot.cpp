// Places every fixed absolute path of the instrument under one root directory.
#include "platform/PathRoot.h"

#include <QMutex>
#include <QMutexLocker>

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

}  // namespace PathRoot
