// The run script's driver as a person meets it: which root it may empty, what it refuses before
// emptying one, what it shows of the simulator and the LCD, how it ends when the simulator ends,
// and the time scale it runs the instrument at.
#include "support/ScopedRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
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

    // The process id, command line and environment of each of the driver's child processes, by
    // program name.
    struct Child {
        qint64 pid;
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
            Child c{child.toLongLong(), cmdline.readAll().split('\0'), environ.readAll().split('\0')};
            found.insert(QFileInfo(QString::fromLocal8Bit(c.arguments.value(0))).fileName(), c);
        }
        return found;
    }

    QProcess driver;

private:
    QByteArray printed;
};

// A file the test writes, to see whether a run emptied the root it lies in.
bool writeFile(const QString& path)
{
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly) && file.write("kept\n") == 5;
}

// A root as the script leaves it after a run: its marker, a log and a blood count.
struct SeededRoot {
    SeededRoot()
    {
        EXPECT_TRUE(writeFile(root.path() + QStringLiteral("/.seeded-by-scripts-run")));
        EXPECT_TRUE(writeFile(log));
        EXPECT_TRUE(writeFile(count));
    }
    ScopedRoot root;
    const QString log = root.path() + QStringLiteral("/mnt/storage/Oxelm.log");
    const QString count = root.path() + QStringLiteral("/root/data/sampledata.xml");
};

// A loopback port held by a listening socket for the life of the object.
class TakenPort {
public:
    TakenPort()
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (socket >= 0 && ::bind(socket, reinterpret_cast<sockaddr*>(&address), length) == 0 && ::listen(socket, 1) == 0
            && ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port = ntohs(address.sin_port);
    }
    ~TakenPort() { ::close(socket); }
    TakenPort(const TakenPort&) = delete;
    TakenPort& operator=(const TakenPort&) = delete;

    int port = -1;

private:
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
};

// The script's root-emptying function run by tests/system/empty_root_harness.py, with every call
// that could delete anything replaced by one that names itself ("deleting call: ...") and raises.
struct HarnessRun {
    int exitCode;
    QByteArray output;
};
HarnessRun emptyRootHarmlessly(const QString& root)
{
    QProcess harness;
    harness.setProcessChannelMode(QProcess::MergedChannels);
    harness.start(QStringLiteral("python3"), {QStringLiteral(OXEL_TESTS_DIR "/system/empty_root_harness.py"), root});
    if (!harness.waitForFinished(START_LIMIT_MS) || harness.exitStatus() != QProcess::NormalExit)
        return {-1, harness.readAll()};
    return {harness.exitCode(), harness.readAll()};
}

// Whether process `pid` still runs (or waits, ended, for its parent to read its end).
bool processExists(qint64 pid)
{
    return ::kill(pid_t(pid), 0) == 0 || errno != ESRCH;
}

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

// A root that resolves to the host's "/" goes only to the harness, never to code that deletes.
TEST(RunScript, ARootThatIsTheHostsOwnIsRefusedBeforeAnyDeletingCall)
{
    ScopedRoot scratch;
    ASSERT_TRUE(QFile::link(QStringLiteral("/"), scratch.path() + QStringLiteral("/host")));
    for (const QString& root : {QStringLiteral("/."), QStringLiteral("/tmp/.."), scratch.path() + QStringLiteral("/host")}) {
        const HarnessRun run = emptyRootHarmlessly(root);
        EXPECT_EQ(run.exitCode, 1) << root.toStdString();
        EXPECT_TRUE(run.output.startsWith("scripts/run: OXEL_ROOT ")) << run.output.toStdString();
        EXPECT_TRUE(run.output.contains("is the host's own root")) << run.output.toStdString();
        EXPECT_EQ(run.output.count('\n'), 1) << run.output.toStdString();
    }
    // The harness stops the calls the function deletes with: a root the script seeded is emptied
    // through them, so none of it goes.
    SeededRoot seeded;
    const HarnessRun emptied = emptyRootHarmlessly(seeded.root.path());
    EXPECT_TRUE(emptied.output.contains("deleting call: ")) << emptied.output.toStdString();
    EXPECT_TRUE(QFile::exists(seeded.log));
    EXPECT_TRUE(QFile::exists(seeded.count));
}

TEST(RunScript, WhatIsRefusedIsRefusedWithOneLineBeforeTheLastRunsRootIsEmptied)
{
    TakenPort taken;
    ASSERT_GT(taken.port, 0);
    struct Case {
        QStringList options;
        QByteArray timeScale;
        QByteArray says;
    };
    const Case cases[] = {
        {{}, "inf", "OXEL_TIME_SCALE must be a number from 0.001 to 1000, not 'inf'"},
        {{}, "fast", "OXEL_TIME_SCALE must be a number"},
        {{}, "0", "OXEL_TIME_SCALE must be a number"},
        {{QStringLiteral("--interactive")}, "1001", "OXEL_TIME_SCALE must be a number"},
        {{QStringLiteral("--panel=abc")}, {}, "--panel needs a port number from 0 to 65535, not 'abc'"},
        {{QStringLiteral("--panel=65536")}, {}, "--panel needs a port number"},
        {{QStringLiteral("--pannel")}, {}, "unknown option '--pannel'"},
        {{QStringLiteral("--panel=%1").arg(taken.port)}, {}, "the panel's port " + QByteArray::number(taken.port) + " on 127.0.0.1 is taken"},
    };
    for (const Case& c : cases) {
        const std::string name = (c.options.join(QLatin1Char(' ')) + QStringLiteral(" OXEL_TIME_SCALE=") +
                                  QString::fromLatin1(c.timeScale)).toStdString();
        SeededRoot last;
        RunDriver run(last.root.path(), c.options, c.timeScale);
        EXPECT_EQ(run.waitForEnd(), 1) << name;
        const QByteArray said = run.output();
        EXPECT_TRUE(said.startsWith("scripts/run: " + c.says)) << name << ": " << said.toStdString();
        EXPECT_EQ(said.count('\n'), 1) << name << ": " << said.toStdString();
        EXPECT_TRUE(QFile::exists(last.log)) << name;
        EXPECT_TRUE(QFile::exists(last.count)) << name;
    }
}

// The simulator is watched for the whole session, not only while a step waits for it: at the
// terminal with nothing typed, and at the page with the terminal's input closed.
TEST(RunScript, ASimulatorThatEndsDuringTheSessionEndsTheRunAtOnceAndStopsTheProgram)
{
    for (const QString& option : {QStringLiteral("--interactive"), QStringLiteral("--panel=0")}) {
        ScopedRoot root;
        RunDriver run(root.path(), {option}, "10");
        ASSERT_TRUE(run.waitForOutput("== the instrument is ready")) << run.output().toStdString();
        if (option.startsWith(QStringLiteral("--panel")))
            run.driver.closeWriteChannel();
        const QMap<QString, RunDriver::Child> children = run.children();
        ASSERT_TRUE(children.contains(QStringLiteral("oxelsimulator")) && children.contains(QStringLiteral("oxelm")))
            << option.toStdString();
        const qint64 program = children[QStringLiteral("oxelm")].pid;

        ::kill(pid_t(children[QStringLiteral("oxelsimulator")].pid), SIGKILL);
        EXPECT_EQ(run.waitForEnd(), 1) << option.toStdString() << ":\n" << run.output().toStdString();
        EXPECT_TRUE(run.output().contains("the simulator ended (signal 9)")) << run.output().toStdString();
        EXPECT_FALSE(processExists(program)) << option.toStdString();
    }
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

// The lines of `output` that draw the LCD: only quadrant blocks and spaces.
QStringList pictureLines(const QByteArray& output)
{
    static const QString cells = QStringLiteral(" ▘▝▀▖▌▞▛▗▚▐▜▄▙▟█");
    QStringList found;
    for (const QString& line : QString::fromUtf8(output).split(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty() && std::all_of(line.begin(), line.end(), [](QChar c) { return cells.contains(c); }))
            found.append(line);
    }
    return found;
}

TEST(RunScript, TheTerminalShowsTheSimulatorsAnswersAndErrorsInEightyColumnsButNotItsDebugLines)
{
    ScopedRoot root;
    // Faster than a person's scale, as a person may ask.
    RunDriver run(root.path(), {QStringLiteral("--interactive")}, "10");
    ASSERT_TRUE(run.waitForOutput("== the instrument is ready")) << run.output().toStdString();
    run.driver.write("bogus\nlid open\nlcd\n");
    EXPECT_TRUE(run.waitForOutput("unknown command: bogus (type help for the commands)\n")) << run.output().toStdString();
    // A person sees the "ok" of a command that went through.
    EXPECT_TRUE(run.waitForOutput("\nok\n")) << run.output().toStdString();
    EXPECT_TRUE(run.waitForOutput("LCD mode 0x")) << run.output().toStdString();
    run.driver.write("quit\n");
    EXPECT_EQ(run.waitForEnd(), 0) << run.output().toStdString();

    // The start-up's screens and the answer to "lcd", two pixels wide to a column.
    const QStringList pictures = pictureLines(run.output());
    EXPECT_GE(pictures.size(), 160);
    for (const QString& line : pictures)
        ASSERT_LE(line.size(), 80) << line.toStdString();
    // The simulator's debug lines (the log's start, the image files it writes) go to a file.
    QFile debug(root.path() + QStringLiteral("/sim/oxelsimulator.out"));
    ASSERT_TRUE(debug.open(QIODevice::ReadOnly));
    const QByteArrayList debugLines = debug.readAll().split('\n');
    EXPECT_GE(debugLines.size(), 3);
    for (const QByteArray& line : debugLines) {
        if (!line.trimmed().isEmpty()) {
            EXPECT_FALSE(run.output().contains(line)) << line.toStdString();
        }
    }
}

// The scripted sample at time scale 10, as `bash scripts/run` takes it.
TEST(RunScript, ASampleShowsEachCountdownOnceSavesTheResultsScreenAndSumsUpTheCountWithUnits)
{
    ScopedRoot root;
    RunDriver run(root.path(), {});
    ASSERT_EQ(run.waitForEnd(), 0) << run.output().toStdString();
    const QString said = QString::fromUtf8(run.output());

    // The mixing and spinning countdowns change the LCD each second, yet are shown as a few
    // blocks: the whole screens and the last of each run of changes to one line.
    qsizetype shown = 0;
    int lastScreen = 0;
    for (const QRegularExpressionMatch& m : QRegularExpression(QStringLiteral("--- LCD screen (\\d+)")).globalMatch(said)) {
        ++shown;
        lastScreen = m.captured(1).toInt();
    }
    EXPECT_GE(lastScreen, 30) << said.toStdString();
    EXPECT_LE(shown, 15) << said.toStdString();
    for (const QString& line : pictureLines(run.output()))
        ASSERT_LE(line.size(), 80) << line.toStdString();

    // The results screen, kept apart from the ready screen that follows it.
    const QString results = root.path() + QStringLiteral("/sim/results.png");
    EXPECT_TRUE(said.contains(QStringLiteral("   sim/results.png: the results screen\n"))) << said.toStdString();
    QFile resultsPicture(results);
    QFile lastPicture(root.path() + QStringLiteral("/sim/lcd.png"));
    ASSERT_TRUE(resultsPicture.open(QIODevice::ReadOnly) && lastPicture.open(QIODevice::ReadOnly));
    EXPECT_NE(resultsPicture.readAll(), lastPicture.readAll());

    // The acknowledgements of the script's own commands are not shown; the analysed frame is named.
    EXPECT_FALSE(said.contains(QStringLiteral("\nok\n"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("   root/data/analysis.raw: "))) << said.toStdString();
    // The count as the printout prints it, units and all.
    for (const char* printed : {"Hematocrit       =", "  %\n", "  g/dL\n", "  x10⁹/L\n"})
        EXPECT_TRUE(said.contains(QString::fromUtf8(printed))) << printed << "\n" << said.toStdString();
}

}  // namespace
