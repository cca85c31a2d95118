// The simulated kernel's memory figures: "/proc/meminfo" under the path root.
#include "SimMemInfo.h"

#include "platform/PathRoot.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace SimMemInfo {

namespace {

QByteArray line(const char* name, qint64 kb)
{
    // The name and its colon are padded on the right to 16 characters, and the value is
    // right-aligned in 8. For example, MemFree at 128000 gives "MemFree:" plus eight blanks, then
    // "  128000 kB".
    return QStringLiteral("%1%2 kB\n").arg(QLatin1String(name) + QLatin1Char(':'), -16).arg(kb, 8).toLatin1();
}

}  // namespace

bool write(qint64 freeKb)
{
    const QString path = PathRoot::map(QStringLiteral("/proc/meminfo"));
    QDir().mkpath(QFileInfo(path).path());
    // QSaveFile writes to a temporary file and renames it on commit(), so a reader never sees half
    // a table.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(line("MemTotal", TOTAL_KB));
    file.write(line("MemFree", freeKb));
    // MemAvailable repeats MemFree, and Buffers and Cached are 0, so whichever figure the program
    // reads gives the same free memory.
    file.write(line("MemAvailable", freeKb));
    file.write(line("Buffers", 0));
    file.write(line("Cached", 0));
    return file.commit();
}

}  // namespace SimMemInfo
