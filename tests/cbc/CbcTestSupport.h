// Helpers of the blood-count tests: result sets of either kind and the console lines of a run.
#pragma once

#include "cbc/OxelResultSet.h"
#include "support/StderrCapture.h"

#include <QRegularExpression>
#include <QStringList>

#include <memory>

// Not "FULL": a set built under it has no terminal error.
inline const QString NO_TERMINAL_CONTROL = QStringLiteral("NONE");

// A set built with no terminal error, or with the catalogue's terminal flags.
inline std::unique_ptr<OxelResultSet> makeResultSet(bool terminalErrors)
{
    if (terminalErrors)
        OxelResultSet::errorControl = QStringLiteral("FULL");
    else
        OxelResultSet::errorControl = NO_TERMINAL_CONTROL;
    return std::make_unique<OxelResultSet>(QStringLiteral("test"));
}

// One console log line: "stamp line:file:function: text".
struct ConsoleLine {
    QString file;
    QString function;
    QString text;
};

// The console log lines written while the capture ran, in order; other output is skipped.
inline QList<ConsoleLine> consoleLines(StderrCapture& capture)
{
    static const QRegularExpression pattern(QStringLiteral(R"re(^"\d{3}\.\d{6} \d+:([^:]+):([^:]+): (.*)"\s*$)re"));
    QList<ConsoleLine> lines;
    for (const QString& line : QString::fromUtf8(capture.take()).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = pattern.match(line);
        if (match.hasMatch())
            lines.append({match.captured(1), match.captured(2), match.captured(3)});
    }
    return lines;
}

// Only the texts of the lines written by one function.
inline QStringList textsOf(const QList<ConsoleLine>& lines, const QString& function)
{
    QStringList texts;
    for (const ConsoleLine& line : lines)
        if (line.function == function)
            texts.append(line.text);
    return texts;
}
