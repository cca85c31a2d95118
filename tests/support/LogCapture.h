// Points the log file at a fresh temporary folder and reads back what was written.
#pragma once

#include "Log.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

class LogCapture {
public:
    explicit LogCapture(int threshold = LogLevel::ALL)
    {
        Log::Instance()->setLogFile(QStringLiteral("Oxelm.log"), dir.path());
        setThreshold(threshold);
    }
    ~LogCapture() { setThreshold(LogLevel::TRACE); }

    static void setThreshold(int level)
    {
        Log::Instance()->setLogLevel(Log::Instance()->levelName(level));
    }
    QString folder() const { return dir.path(); }
    QString filePath() const { return dir.path() + QStringLiteral("/Oxelm.log"); }

    // The log file's lines, each without its date, time and level ("text :prefix").
    QStringList lines() const
    {
        QFile file(filePath());
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return {};
        QStringList result = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (QString& line : result)
            line = line.mid(line.indexOf(QLatin1String(": ")) + 2);
        return result;
    }
    // Whether some line's text starts with `text`.
    bool contains(const QString& text) const
    {
        for (const QString& line : lines())
            if (line.startsWith(text))
                return true;
        return false;
    }

private:
    QTemporaryDir dir;
};
