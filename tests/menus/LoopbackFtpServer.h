// An anonymous FTP server with write access on 127.0.0.1, run by the test as a child process.
#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// How a loopback FTP server differs from an ordinary one.
struct FtpServerBehaviour {
    // Bytes per second it takes of an upload; 0 for no limit.
    int uploadBytesPerSecond = 0;
    // Whether the anonymous user may rename files.
    bool renames = true;
};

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
    bool start(const FtpServerBehaviour& behaviour = {})
    {
        static const char* const script =
            "import sys\n"
            "from pyftpdlib.authorizers import DummyAuthorizer\n"
            "from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler\n"
            "from pyftpdlib.servers import FTPServer\n"
            "folder, limit, perm = sys.argv[1], int(sys.argv[2]), sys.argv[3]\n"
            "authorizer = DummyAuthorizer()\n"
            "authorizer.add_anonymous(folder, perm=perm)\n"
            "class Handler(FTPHandler):\n"
            "    pass\n"
            "Handler.authorizer = authorizer\n"
            "if limit:\n"
            "    class Throttled(ThrottledDTPHandler):\n"
            "        read_limit = limit\n"
            "    Handler.dtp_handler = Throttled\n"
            "server = FTPServer(('127.0.0.1', 0), Handler)\n"
            "print('started on 127.0.0.1:%d' % server.address[1], flush=True)\n"
            "server.serve_forever()\n";
        server.setProcessChannelMode(QProcess::MergedChannels);
        server.start(QLatin1String(PYTHON),
                     {QStringLiteral("-c"), QLatin1String(script), folder.path(),
                      QString::number(behaviour.uploadBytesPerSecond),
                      behaviour.renames ? QStringLiteral("elradfmwMT") : QStringLiteral("elradmwMT")});
        static const QRegularExpression started(QStringLiteral("started on 127\\.0\\.0\\.1:(\\d+)"));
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
