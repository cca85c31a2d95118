// The whole instrument with its front panel, started as `bash scripts/run --panel` starts it: the
// run script's driver seeds a fresh path root, starts the simulator with its panel on a free port
// and the program, and waits for the program's idle state; its standard input takes simulator
// commands.
#pragma once

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTest>

#include <csignal>
#include <unistd.h>

class PanelInstrument {
public:
    // Starts the driver under `root` with the program and simulator built in `buildDir`, at time
    // scale 10, the scripted sample's, as a person may ask for it (faster, the motor board's
    // replies, timed by the host's clock, come too late for the program's machine clock on a
    // loaded host).
    PanelInstrument(const QString& buildDir, const QString& root) : m_root(root)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("OXEL_TIME_SCALE"), QStringLiteral("10"));
        m_driver.setProcessEnvironment(env);
        m_driver.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&m_driver, &QProcess::readyReadStandardOutput, [this] { m_output += m_driver.readAllStandardOutput(); });
        // Its own process group, so the simulator and the program go with it.
        m_driver.setChildProcessModifier([] { ::setpgid(0, 0); });
        m_driver.start(QStringLiteral("python3"), {QStringLiteral(OXEL_TESTS_DIR "/../scripts/instrument.py"), buildDir, root,
                                                   QStringLiteral("--panel=0")});
    }
    ~PanelInstrument()
    {
        if (m_driver.state() == QProcess::NotRunning)
            return;
        // The driver reads its terminal only once the program is idle: the whole group (driver,
        // simulator and program) is stopped by its signal instead.
        ::kill(-pid_t(m_driver.processId()), SIGTERM);
        if (!m_driver.waitForFinished(30000)) {
            ::kill(-pid_t(m_driver.processId()), SIGKILL);
            m_driver.waitForFinished(10000);
        }
    }

    // Waits until the program is idle; the page's address, or empty when the driver failed (its
    // output in output()).
    QString waitUntilIdle(int timeoutMs)
    {
        const bool settled = QTest::qWaitFor([this] {
            return m_output.contains("== the instrument is ready") || m_driver.state() == QProcess::NotRunning || programFaulted();
        }, timeoutMs);
        if (!settled || !m_output.contains("== the instrument is ready"))
            return {};
        static const QRegularExpression address(QStringLiteral("== front panel: (http://\\S+)"));
        return address.match(QString::fromUtf8(m_output)).captured(1);
    }

    // Whether the program's top machine entered its fault state (it never leaves it by itself).
    bool programFaulted() const
    {
        QFile log(m_root + QStringLiteral("/mnt/storage/Oxelm.log"));
        return log.open(QIODevice::ReadOnly) && log.readAll().contains("FAULT: on entry :");
    }

    // How often the program's log holds `text` so far.
    int logCount(const QByteArray& text) const
    {
        QFile log(m_root + QStringLiteral("/mnt/storage/Oxelm.log"));
        return log.open(QIODevice::ReadOnly) ? int(log.readAll().count(text)) : 0;
    }

    // A simulator command, as typed at the run script's terminal.
    void command(const QString& line) { m_driver.write(line.toUtf8() + '\n'); }

    // The tail of what the driver printed, for a failure's message.
    std::string output() const { return m_output.right(4000).toStdString(); }

private:
    QString m_root;
    QProcess m_driver;
    QByteArray m_output;
};
