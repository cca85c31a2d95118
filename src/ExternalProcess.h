// One child program, started from its file path with an argument list and polled until it ends.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// Belongs to its owner's thread; start and slice run there. The program is never handed to a
// shell, so no argument can change what runs.
class ExternalProcess {
public:
    ExternalProcess();
    virtual ~ExternalProcess() = default;

    static bool fileExists(const QString& path);
    // False, and nothing started, when `program` is not an existing file. No search path lookup.
    bool start(const QString& program, const QStringList& arguments);
    // One poll: when the program has ended, clears `running` and keeps what it printed.
    void slice();

    QProcess process;
    bool running = false;
    QString standardOutput;
    QString standardError;
};
