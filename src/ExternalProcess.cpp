// One child program, started from its file path with an argument list and polled until it ends.
#include "ExternalProcess.h"

#include "Log.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The bytes up to the first NUL, each byte one Latin-1 character.
QString latin1UpToNul(const QByteArray& bytes)
{
    const qsizetype nul = bytes.indexOf('\0');
    return QString::fromLatin1(nul < 0 ? bytes : bytes.left(nul));
}

}  // namespace

ExternalProcess::ExternalProcess()
{
    DPRINTF(LogLevel::DEBUG, ": begin\n");
}

bool ExternalProcess::fileExists(const QString& path)
{
    const bool exists = QFileInfo(path).isFile();
    DPRINTF(LogLevel::DEBUG, ": %s: %c\n", CSTR(path), exists ? 'y' : 'n');
    return exists;
}

bool ExternalProcess::start(const QString& program, const QStringList& arguments)
{
    DPRINTF(LogLevel::DEBUG, ": working directory = %s\n", CSTR(QDir::currentPath()));
    standardOutput.clear();
    standardError.clear();
    if (!fileExists(program)) {
        DPRINTF(LogLevel::DEBUG, ": ERROR: program file not found: %s\n", CSTR(program));
        return false;
    }
    running = true;
    // The file checked above is the one that runs: a bare name would send QProcess searching PATH.
    process.start(QFileInfo(program).absoluteFilePath(), arguments, QIODevice::ReadWrite);
    DPRINTF(LogLevel::DEBUG, ": state = %d\n", int(process.state()));
    return true;
}

void ExternalProcess::slice()
{
    DPRINTF(LogLevel::DEBUG, ": begin\n");
    if (running) {
        const QProcess::ProcessState state = process.state();
        DPRINTF(LogLevel::DEBUG, ": state = %d\n", int(state));
        if (state == QProcess::NotRunning) {
            DPRINTF(LogLevel::DEBUG, ": exit status = %d\n", int(process.exitStatus()));
            running = false;
            standardOutput = latin1UpToNul(process.readAllStandardOutput());
            DPRINTF(LogLevel::DEBUG, ":(stdout)\n%s\n", CSTR(standardOutput));
            standardError = latin1UpToNul(process.readAllStandardError());
            DPRINTF(LogLevel::DEBUG, "\n%s\n", CSTR(standardError));
        }
    }
    DPRINTF(LogLevel::DEBUG, ": end\n");
}
