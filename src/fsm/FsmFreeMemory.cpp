// The free-memory check that every machine runs when it is set up.
#include "fsm/FsmBase.h"

#include "Log.h"
#include "Oxel.h"
#include "machine/FaultHandler.h"
#include "platform/PathRoot.h"

#include <QFile>

QString FsmBase::getFreeMemory()
{
    QFile file(PathRoot::map(QStringLiteral("/proc/meminfo")));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QStringLiteral("-unknown-");
    // Lines of at most 79 characters, as the kernel writes them.
    for (QByteArray line = file.readLine(80); !line.isEmpty(); line = file.readLine(80))
        if (line.startsWith("MemFree"))
            return QString::fromLatin1(line.right(14)).trimmed();
    return QStringLiteral("-unknown-");
}

bool FsmBase::check_DRAM_FreeMemory(QString where)
{
    const QString freeText = getFreeMemory();
    where.prepend(QStringLiteral("Free Memory = ") + freeText + QStringLiteral(" : "));
    // "-unknown-" and any other text that is not a number count as no free memory.
    const qint64 freeKb = freeText.split(QLatin1Char(' ')).first().toLongLong();
    LOG_FILE(LogLevel::INFO, QStringLiteral("Free memory/Min free = %1/%2 kB  : %3")
                                 .arg(freeKb)
                                 .arg(Oxel::MIN_FREE_DRAM_MEM)
                                 .arg(where));
    if (freeKb < Oxel::MIN_FREE_DRAM_MEM) {
        reportFault(e_fault(604), where);
        return false;
    }
    return true;
}
