// The simulator's root directory, checked and made before anything is put under it.
#include "SimRoot.h"

#include "platform/PathRoot.h"

#include <QDir>
#include <QFileInfo>

namespace SimRoot {

QString make(const QString& root)
{
    if (root.isEmpty())
        return QStringLiteral("set OXEL_ROOT to the simulated instrument's root directory");
    if (PathRoot::isHostRoot(root))
        return QStringLiteral("OXEL_ROOT %1 is the host's root directory /; set it to a directory of its own").arg(root);
    if (!QDir().mkpath(root) || QFileInfo(root).canonicalFilePath().isEmpty())
        return QStringLiteral("cannot make the root directory %1").arg(root);
    return QString();
}

}  // namespace SimRoot
