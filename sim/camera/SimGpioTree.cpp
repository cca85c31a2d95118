// The sysfs GPIO tree of the instrument's lines as plain files under the path root.
#include "camera/SimGpioTree.h"

#include "platform/PathRoot.h"

#include <QDir>
#include <QFile>

namespace {

bool writeFile(const QString& path, const QByteArray& text)
{
    QFile file(path);
    // Truncate makes a rewritten file hold only the new text. A short write counts as failure.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

}  // namespace

namespace SimGpioTree {

QList<int> instrumentLines()
{
    return {47, 48, 53, 54, 101, 102};
}

bool create(const QList<int>& lines)
{
    const QString base = PathRoot::map(QStringLiteral("/sys/class/gpio"));
    // The export file is made empty.
    bool ok = QDir().mkpath(base) && writeFile(base + QStringLiteral("/export"), QByteArray());
    for (int line : lines) {
        const QString folder = base + QStringLiteral("/gpio%1").arg(line);
        // ok comes last in each expression, so a failure does not skip later steps: every line
        // still gets its folder and files, and the result is false if any step failed.
        ok = QDir().mkpath(folder) && ok;
        ok = writeFile(folder + QStringLiteral("/direction"), "in") && ok;
        ok = writeFile(folder + QStringLiteral("/value"), "0") && ok;
    }
    return ok;
}

}  // namespace SimGpioTree
