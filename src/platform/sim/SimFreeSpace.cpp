// Free-space figures that a PC run reports in place of the host's: "/sim/freespace" under the root.
#include "platform/sim/SimFreeSpace.h"

#include "platform/PathRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSaveFile>

namespace SimFreeSpace {

namespace {

QString filePath()
{
    return PathRoot::map(QStringLiteral("/sim/freespace"));
}

// Strips trailing slashes but keeps a lone "/": "/data//" becomes "/data".
QString normalised(QString folder)
{
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

QMap<QString, qint64> figures()
{
    QMap<QString, qint64> result;
    QFile file(filePath());
    // With no file there are no figures, and every folder goes to the host's file system.
    if (!file.open(QIODevice::ReadOnly))
        return result;
    for (const QByteArray& line : file.readAll().split('\n')) {
        // Split at the first space, so a folder name may itself contain spaces. A line starting
        // with a space, with no space, or without a number before the space is skipped, and so is
        // the empty piece after the last newline.
        const qsizetype blank = line.indexOf(' ');
        bool ok = false;
        const qint64 kb = line.left(blank).toLongLong(&ok);
        if (blank > 0 && ok)
            result.insert(normalised(QString::fromUtf8(line.mid(blank + 1))), kb);
    }
    return result;
}

}  // namespace

std::optional<qint64> figure(const QString& folder)
{
    const QMap<QString, qint64> all = figures();
    const auto found = all.constFind(normalised(folder));
    if (found == all.constEnd())
        return std::nullopt;
    return *found;
}

bool set(const QString& folder, std::optional<qint64> kb)
{
    // The whole file is read, changed and rewritten. Removing a folder that has no figure rewrites
    // the file unchanged.
    QMap<QString, qint64> all = figures();
    if (kb)
        all.insert(normalised(folder), *kb);
    else
        all.remove(normalised(folder));
    const QString path = filePath();
    // A failure to create the folder shows up as the open below failing.
    QDir().mkpath(QFileInfo(path).path());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // QMap iterates in key order, so the file is rewritten sorted by folder.
    for (auto it = all.constBegin(); it != all.constEnd(); ++it)
        file.write(QByteArray::number(it.value()) + ' ' + it.key().toUtf8() + '\n');
    return file.commit();
}

}  // namespace SimFreeSpace
