// The faults raised through the registry, as the log file shows them.
#pragma once

#include "support/LogCapture.h"

#include <QPair>
#include <QStringList>

// The (code, more-info text) pairs of the fault blocks in the captured log file, in order.
inline QList<QPair<int, QString>> loggedFaults(const LogCapture& log)
{
    QList<QPair<int, QString>> faults;
    const QStringList lines = log.lines();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!lines[i].startsWith(QLatin1String("Fault Number: ")))
            continue;
        QString info;
        for (qsizetype j = i + 1; j < lines.size() && j <= i + 3; ++j)
            if (lines[j].startsWith(QLatin1String("More Info:    ")))
                info = lines[j].mid(14);
        faults.append({lines[i].mid(14).toInt(), info});
    }
    return faults;
}

// The logged faults without the board link's "queue full" reports: on a loaded machine a starved
// simulator thread lets the LCD's bursts fill the send queue, which says nothing of the code under
// test.
inline QList<QPair<int, QString>> loggedFaultsBesidesFullQueues(const LogCapture& log)
{
    QList<QPair<int, QString>> faults = loggedFaults(log);
    faults.removeIf([](const QPair<int, QString>& fault) {
        return fault.first == 800 && fault.second.endsWith(QLatin1String(": queue full"));
    });
    return faults;
}
