// An anonymous FTP server with write access on 127.0.0.1, run by the test as a child process.
#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Debian's python3-pyftpdlib on a free port, serving a fresh folder. `available()` is false when
// the module is missing; the test then skips with the reason.
class LoopbackFtpServer {
public:
    static constexpr const char* PYTHON = "/usr/bin/python3";

    static bool available()
    {
        QProcess probe;
        probe.start(QLatin1String(PYTHON), {QStringLiteral("-c"), QStringLiteral("import pyftpdlib")});
        return probe.waitForFinished(60000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
    }

    // Starts the server and waits for its start line, which names the port; false when it did
    // not come up.
    bool start()
    {
        server.setProcessChannelMode(QProcess::MergedChannels);
        server.start(QLatin1String(PYTHON), {QStringLiteral("-m"), QStringLiteral("pyftpdlib"), QStringLiteral("-w"),
                                             QStringLiteral("-i"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                                             QStringLiteral("0"), QStringLiteral("-d"), folder.path()});
        static const QRegularExpression started(QStringLiteral("starting FTP server on 127\\.0\\.0\\.1:(\\d+)"));
        QByteArray output;
        // A generous bound: the server needs a moment to start on a loaded machine.
        while (server.waitForReadyRead(60000)) {
            output += server.readAll();
            const QRegularExpressionMatch match = started.match(QString::fromLocal8Bit(output));
            if (match.hasMatch()) {
                port = match.captured(1).toInt();
                return true;
            }
        }
        ADD_FAILURE() << "the FTP server did not start: " << output.constData();
        return false;
    }
    ~LoopbackFtpServer()
    {
        server.kill();
        server.waitForFinished(-1);
    }

    // "127.0.0.1:PORT", as the configuration names the server.
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(port); }
    // The path of an uploaded file, by its name on the server.
    QString served(const QString& name) const { return folder.filePath(name); }

private:
    QTemporaryDir folder;
    QProcess server;
    int port = 0;
};
