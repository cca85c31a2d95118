// The upload of the stored results file to the configured FTP server.
#include "menus/ResultsUpload.h"

#include "Log.h"
#include "fsm/MachineClock.h"
#include "machine/config/Config.h"
#include "menus/FtpRename.h"
#include "platform/PathRoot.h"

#include <QProcess>
#include <QRegularExpression>

#include <algorithm>

namespace ResultsUpload {

bool acceptableHost(const QString& host)
{
    // A name must start with a letter or digit and contain only letters, digits, dots and hyphens,
    // with an optional colon and 1 to 5 digits; spaces, a leading hyphen or anything else are
    // refused.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9.-]*(?::([0-9]{1,5}))?$"));
    const QRegularExpressionMatch match = pattern.match(host);
    if (!match.hasMatch())
        return false;
    const QString port = match.captured(1);
    if (port.isEmpty())
        return true;
    // Five digits can reach 99999, so the number is checked: "host:2121" passes, while "host:0"
    // and "host:70000" are refused.
    const int number = port.toInt();
    return number >= 1 && number <= 65535;
}

// Polls done and sleeps between checks; returns false as soon as the machine clock's elapsed time
// has reached the deadline before done is true.
bool waitUntil(std::chrono::nanoseconds deadline, const std::function<bool()>& done)
{
    MachineClock& clock = MachineClock::instance();
    while (!done()) {
        const std::chrono::nanoseconds left = deadline - clock.elapsed();
        if (left <= std::chrono::nanoseconds::zero())
            return false;
        // The remainder is rounded up so it never sleeps zero: with 2.3 ms left and a larger POLL,
        // it sleeps 3 ms, then sees nothing left.
        clock.sleep(std::min(POLL, std::chrono::ceil<std::chrono::milliseconds>(left)));
    }
    return true;
}

Outcome upload(const QString& host, std::chrono::milliseconds limit)
{
    if (host.isEmpty()) {
        LOG_CON_FILE(LogLevel::INFO, QStringLiteral("results upload: no FTP server configured"));
        return Outcome::NoHost;
    }
    if (!acceptableHost(host)) {
        LOG_CON_FILE(LogLevel::WARN, QStringLiteral("results upload: refused FTP server name \"%1\"").arg(host));
        return Outcome::RefusedHost;
    }
    QProcess process;
    // Merged so readAll returns ftpput's messages and errors together for the log.
    process.setProcessChannelMode(QProcess::MergedChannels);
    // The file is stored under the partial name first; the real name is replaced only by the
    // rename after a successful store.
    const QStringList arguments{QStringLiteral("ftpput"), host, QLatin1String(PARTIAL_REMOTE_FILE),
                                PathRoot::map(QLatin1String(LOCAL_FILE))};
    // One deadline covers both the store and the rename, so limit bounds the whole upload.
    const std::chrono::nanoseconds deadline = MachineClock::instance().elapsed() + limit;
    process.start(QLatin1String(PROGRAM), arguments);
    const bool ended = waitUntil(deadline, [&process] {
        // waitForFinished(0) only polls; the NotRunning check also ends the wait when the program
        // never started.
        return process.waitForFinished(0) || process.state() == QProcess::NotRunning;
    });
    if (!ended) {
        process.kill();
        // Waits without limit after the kill so the process is reaped before the QProcess is
        // destroyed.
        process.waitForFinished(-1);
        LOG_CON_FILE(LogLevel::WARN, QStringLiteral("results upload to %1: no end after %2 ms, killed")
                                         .arg(host)
                                         .arg(limit.count()));
        return Outcome::TimedOut;
    }
    // Checked after the wait, because a failed start also ends as NotRunning and passes the wait.
    if (process.error() == QProcess::FailedToStart) {
        LOG_CON_FILE(LogLevel::WARN, QStringLiteral("results upload: %1 did not start: %2")
                                         .arg(QLatin1String(PROGRAM), process.errorString()));
        return Outcome::NotStarted;
    }
    const QString output = QString::fromLocal8Bit(process.readAll()).trimmed();
    if (process.exitStatus() != QProcess::NormalExit) {
        LOG_CON_FILE(LogLevel::WARN, QStringLiteral("results upload to %1: ended by a signal %2").arg(host, output));
        return Outcome::Failed;
    }
    const int status = process.exitCode();
    LOG_CON_FILE(status == 0 ? LogLevel::INFO : LogLevel::WARN,
                 QStringLiteral("results upload to %1: exit status %2 %3").arg(host).arg(status).arg(output));
    // A nonzero exit leaves any stored data under the partial name, so the server's results file
    // is not touched.
    if (status != 0)
        return Outcome::Failed;
    // An empty string means the rename succeeded; any other text is the reason, logged below.
    const QString notRenamed = FtpRename::rename(host, QLatin1String(PARTIAL_REMOTE_FILE), QLatin1String(REMOTE_FILE), deadline);
    if (!notRenamed.isEmpty()) {
        LOG_CON_FILE(LogLevel::WARN, QStringLiteral("results upload to %1: %2 not renamed to %3: %4")
                                         .arg(host, QLatin1String(PARTIAL_REMOTE_FILE), QLatin1String(REMOTE_FILE), notRenamed));
        return Outcome::Failed;
    }
    LOG_CON_FILE(LogLevel::INFO, QStringLiteral("results upload to %1: renamed to %2").arg(host, QLatin1String(REMOTE_FILE)));
    return Outcome::Sent;
}

Outcome uploadToConfiguredHost()
{
    // A missing or blank setting trims to empty and ends as NoHost.
    return upload(Config().stringValue(QLatin1String(HOST_KEY), QString()).trimmed());
}

}  // namespace ResultsUpload
