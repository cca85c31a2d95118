// The run script's driver as a person meets it: which root it may empty, what it shows of the
// simulator, how it ends when the simulator ends, and the time scale it runs the instrument at.
#include "support/ScopedRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Bound of a whole start-up on a busy host; each wait ends as soon as its event comes.
constexpr int START_LIMIT_MS = 280000;

// scripts/instrument.py started as `bash scripts/run` starts it, with the build's programs, in a
// process group of its own so that the simulator and the program go with it.
class RunDriver {
public:
    // `timeScale` is OXEL_TIME_SCALE as the person sets it; null leaves it unset.
    RunDriver(const QString& root, const QStringList& options, const QByteArray& timeScale = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("OXEL_TIME_SCALE"));
        if (!timeScale.isNull())
            env.insert(QStringLiteral("OXEL_TIME_SCALE"), QString::fromLatin1(timeScale));
        driver.setProcessEnvironment(env);
        driver.setProcessChannelMode(QProcess::MergedChannels);
        driver.setChildProcessModifier([] { ::setpgid(0, 0); });
        driver.start(QStringLiteral("python3"), QStringList{QStringLiteral(OXEL_TESTS_DIR "/../scripts/instrument.py"),
                                                            QStringLiteral(OXEL_BUILD_DIR), root} + options);
    }
    ~RunDriver()
    {
        if (driver.state() == QProcess::NotRunning)
            return;
        ::kill(-pid_t(driver.processId()), SIGTERM);
        if (!driver.waitForFinished(30000)) {
            ::kill(-pid_t(driver.processId()), SIGKILL);
            driver.waitForFinished(10000);
        }
    }

    // Everything the driver printed so far, standard output and error together.
    const QByteArray& output()
    {
        printed += driver.readAll();
        return printed;
    }
    // Waits until the driver has printed `text` or ended.
    bool waitForOutput(const QByteArray& text)
    {
        (void)QTest::qWaitFor([&] { return output().contains(text) || driver.state() == QProcess::NotRunning; }, START_LIMIT_MS);
        return output().contains(text);
    }
    // Waits for the driver's end; its exit code, or -1 when it did not end.
    int waitForEnd()
    {
        if (!driver.waitForFinished(START_LIMIT_MS))
            return -1;
        output();
        return driver.exitStatus() == QProcess::NormalExit ? driver.exitCode() : -1;
    }

    // The command line and environment of each of the driver's child processes, by program name.
    struct Child {
        QByteArrayList arguments;
        QByteArrayList environment;
    };
    QMap<QString, Child> children() const
    {
        const QString pid = QString::number(driver.processId());
        QFile list(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
        QMap<QString, Child> found;
        if (!list.open(QIODevice::ReadOnly))
            return found;
        for (const QByteArray& child : list.readAll().simplified().split(' ')) {
            QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(QString::fromLatin1(child)));
            QFile environ(QStringLiteral("/proc/%1/environ").arg(QString::fromLatin1(child)));
            if (child.isEmpty() || !cmdline.open(QIODevice::ReadOnly) || !environ.open(QIODevice::ReadOnly))
                continue;
            Child c{cmdline.readAll().split('\0'), environ.readAll().split('\0')};
            found.insert(QFileInfo(QString::fromLocal8Bit(c.arguments.value(0))).fileName(), c);
        }
        return found;
    }

    QProcess driver;

private:
    QByteArray printed;
};

TEST(RunScript, ARootTheScriptDidNotSeedIsRefusedWithOneLineAndLeftAsItIs)
{
    ScopedRoot scratch;
    const QString folder = scratch.path() + QStringLiteral("/home");
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile kept(folder + QStringLiteral("/notes.txt"));
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.close();
    const QString plainFile = scratch.path() + QStringLiteral("/file");
    ASSERT_TRUE(QFile(plainFile).open(QIODevice::WriteOnly));
    ASSERT_TRUE(QFile::link(QStringLiteral("/"), scratch.path() + QStringLiteral("/host")));
    // A marker that is a link is no marker: anyone could point one into a folder.
    const QString linked = scratch.path() + QStringLiteral("/linked");
    ASSERT_TRUE(QDir().mkpath(linked));
    ASSERT_TRUE(QFile::link(kept.fileName(), linked + QStringLiteral("/.seeded-by-scripts-run")));

    struct Case {
        QString root;
        QByteArray says;
    };
    const Case cases[] = {
        {folder, "holds files and was not seeded by this script"},
        {linked, "holds files and was not seeded by this script"},
        {plainFile, "is not a directory"},
        {QStringLiteral("/."), "is the host's own root"},
        {QStringLiteral("/tmp/.."), "is the host's own root"},
        {scratch.path() + QStringLiteral("/host"), "is the host's own root"},
    };
    for (const Case& c : cases) {
        RunDriver run(c.root, {});
        EXPECT_EQ(run.waitForEnd(), 1) << c.root.toStdString();
        const QByteArray said = run.output();
        EXPECT_TRUE(said.startsWith("scripts/run: OXEL_ROOT ")) << said.toStdString();
        EXPECT_TRUE(said.contains(c.says)) << said.toStdString();
        EXPECT_EQ(said.count('\n'), 1) << said.toStdString();
    }
    EXPECT_TRUE(kept.exists());
    EXPECT_TRUE(QFileInfo(plainFile).isFile());
    EXPECT_EQ(QDir(linked).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 1);
}

TEST(RunScript, ASimulatorThatEndsAtItsStartEndsTheRunAtOnceWithItsOwnError)
{
    // The panel's port is taken.
    const int taken = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(taken, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(taken, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(::listen(taken, 1), 0);
    ASSERT_EQ(::getsockname(taken, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const int port = ntohs(address.sin_port);
    // A root the script seeded before: emptied and seeded anew.
    ScopedRoot root;
    QFile marker(root.path() + QStringLiteral("/.seeded-by-scripts-run"));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    ASSERT_TRUE(QDir().mkpath(root.path() + QStringLiteral("/mnt/storage")));
    QFile stale(root.path() + QStringLiteral("/mnt/storage/Oxelm.log"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();

    RunDriver run(root.path(), {QStringLiteral("--panel=%1").arg(port)});
    EXPECT_EQ(run.waitForEnd(), 1);
    const QByteArray said = run.output();
    EXPECT_TRUE(said.contains("oxelsimulator: cannot listen on 127.0.0.1 port " + QByteArray::number(port)))
        << said.toStdString();
    EXPECT_TRUE(said.contains("the simulator ended (exit 1)")) << said.toStdString();
    EXPECT_FALSE(said.contains("no line from the simulator")) << said.toStdString();
    EXPECT_FALSE(stale.exists());
    EXPECT_TRUE(marker.exists());
    EXPECT_TRUE(QFile::exists(root.path() + QStringLiteral("/root/config/config.xml")));
    ::close(taken);
}

TEST(RunScript, APersonAtTheTerminalOrThePageGetsTimeScaleOneUnlessAskingForAnother)
{
    struct Case {
        QStringList options;
        QByteArray asked;
        QByteArray scale;
    };
    const Case cases[] = {
        {{}, {}, "10"},
        {{QStringLiteral("--interactive")}, {}, "1"},
        {{QStringLiteral("--panel=0")}, {}, "1"},
        {{QStringLiteral("--interactive")}, "3", "3"},
        {{}, "2", "2"},
    };
    for (const Case& c : cases) {
        const QString name = c.options.join(QLatin1Char(' ')) + QStringLiteral(" OXEL_TIME_SCALE=") + QString::fromLatin1(c.asked);
        ScopedRoot root;
        RunDriver run(root.path() + QStringLiteral("/instrument"), c.options, c.asked);
        QMap<QString, RunDriver::Child> children;
        // The program starts once the simulator is ready.
        (void)QTest::qWaitFor([&] {
            children = run.children();
            return children.contains(QStringLiteral("oxelm")) || run.driver.state() == QProcess::NotRunning;
        }, START_LIMIT_MS);
        ASSERT_TRUE(children.contains(QStringLiteral("oxelsimulator")) && children.contains(QStringLiteral("oxelm")))
            << name.toStdString() << ":\n" << run.output().toStdString();
        const QByteArrayList& simulator = children[QStringLiteral("oxelsimulator")].arguments;
        const qsizetype option = simulator.indexOf("--time-scale");
        ASSERT_GE(option, 0) << name.toStdString();
        EXPECT_EQ(simulator.value(option + 1), c.scale) << name.toStdString();
        EXPECT_TRUE(children[QStringLiteral("oxelm")].environment.contains("OXEL_TIME_SCALE=" + c.scale)) << name.toStdString();
    }
}

TEST(RunScript, TheTerminalShowsTheSimulatorsAnswersAndErrors)
{
    ScopedRoot root;
    // Faster than a person's scale, as a person may ask.
    RunDriver run(root.path(), {QStringLiteral("--interactive")}, "10");
    ASSERT_TRUE(run.waitForOutput("== the instrument is ready")) << run.output().toStdString();
    run.driver.write("bogus\nlcd\n");
    EXPECT_TRUE(run.waitForOutput("unknown command: bogus\n")) << run.output().toStdString();
    EXPECT_TRUE(run.waitForOutput("LCD mode 0x")) << run.output().toStdString();
    run.driver.write("quit\n");
    EXPECT_EQ(run.waitForEnd(), 0) << run.output().toStdString();
}

}  // namespace
