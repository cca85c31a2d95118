// A name a tool makes several output files' names from, such as oxellcdsheet's OUTPUT.png or
// oxelanalyze's output option with several input files.
#pragma once

#include "OutputFile.h"

#include <QFileInfo>
#include <QString>

namespace OutputPrefix {

// Why `given` cannot be the start of several files' names, or empty when it can. Each name adds
// to the given file's base name beside it ("sheet.png" gives "sheet-english.png"), which an open
// stream, a device and a named pipe have not ("/dev/null" would make new regular files
// "/dev/null-english.png"), nor a folder: "DIR" would make files beside the folder, "DIR/"
// nameless ones in it.
inline QString problem(const QString& given)
{
    if (given.isEmpty())
        return QStringLiteral("needs a file name");
    const QFileInfo info(given);
    if (OutputFile::namedDescriptor(given) >= 0)
        return QStringLiteral("names an open stream");
    if (info.fileName().isEmpty() || info.isDir())
        return QStringLiteral("is a folder");
    if (info.exists() && !info.isFile())
        return QStringLiteral("is a device or a named pipe");
    return QString();
}

}  // namespace OutputPrefix
