// The run script's driver as a person meets it: which root it may empty, what it refuses before
// building and before emptying one, what it shows of the simulator and the LCD, how it ends when
// a program or a signal ends it, and the time scale it runs the instrument at.
#include "fsm/MachineClock.h"
#include "support/HangBound.h"
#include "support/ScopedRoot.h"

#include <QDir>
#include <QDirIterator>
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
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Bound of a whole start-up on a busy host; each wait ends as soon as its event comes.
constexpr int START_LIMIT_MS = 280000;

// A folder of stand-ins for the commands a build runs (cmake, ninja, apt-get, sudo): each notes
// its command line in the folder's file "called"; cmake's configuring succeeds and its building
// fails, so a run script that reaches its build stops there, having built nothing.
class BuildStandIns {
public:
    BuildStandIns()
    {
        for (const char* name : {"cmake", "ninja", "apt-get", "sudo"}) {
            QFile standIn(path() + QLatin1Char('/') + QLatin1String(name));
            EXPECT_TRUE(standIn.open(QIODevice::WriteOnly));
            standIn.write("#!/bin/sh\necho \"$(basename \"$0\") $*\" >> \"$(dirname \"$0\")/called\"\n"
                          "case \" $* \" in *\" --build \"*) exit 1;; esac\n");
            standIn.close();
            EXPECT_TRUE(standIn.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
    }
    QString path() const { return folder.path(); }
    // The command lines of the stand-ins called, one to a line.
    QByteArray called() const
    {
        QFile file(path() + QStringLiteral("/called"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QTemporaryDir folder;
};

// scripts/instrument.py started as `bash scripts/run` starts it, with the build's programs, in a
// process group of its own so that the simulator and the program go with it; or, given a folder
// of build stand-ins, `bash scripts/run` itself with them first on PATH.
class RunDriver {
public:
    // `timeScale` is OXEL_TIME_SCALE as the person sets it; null leaves it unset. `hangUpIgnored`
    // starts the driver with SIGHUP ignored, as nohup does.
    RunDriver(const QString& root, const QStringList& options, const QByteArray& timeScale = {},
              const BuildStandIns* standIns = nullptr, bool hangUpIgnored = false)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("OXEL_TIME_SCALE"));
        if (!timeScale.isNull())
            env.insert(QStringLiteral("OXEL_TIME_SCALE"), QString::fromUtf8(timeScale));
        driver.setProcessChannelMode(QProcess::MergedChannels);
        driver.setChildProcessModifier([hangUpIgnored] {
            ::setpgid(0, 0);
            if (hangUpIgnored)
                ::signal(SIGHUP, SIG_IGN);
        });
        if (standIns) {
            env.insert(QStringLiteral("PATH"), standIns->path() + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
            env.insert(QStringLiteral("OXEL_ROOT"), root);
            driver.setProcessEnvironment(env);
            driver.start(QStringLiteral("bash"), QStringList{QStringLiteral(OXEL_TESTS_DIR "/../scripts/run")} + options);
            return;
        }
        driver.setProcessEnvironment(env);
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

// Every file under `folder`, hidden ones too, by path relative to it, sorted, one to a line, each
// with its bytes (percent-encoded): a file emptied or cut short differs as one deleted does.
std::string filesUnder(const QString& folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll().toPercentEncoding() : "(unreadable)";
        found.append(QDir(folder).relativeFilePath(file.fileName()) + QLatin1Char(' ') + QString::fromLatin1(bytes));
    }
    found.sort();
    return found.join(QLatin1Char('\n')).toStdString();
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
// that could delete anything replaced by one that names itself ("deleting call: ...") and raises;
// the script is imported from `scripts`, the project's own unless named. Python may write bytecode,
// as in a plain environment, into an empty cache folder: no fresh cache in the source tree spares
// the import its write.
struct HarnessRun {
    int exitCode;
    QByteArray output;
    // The bytecode files of the imported script that the harness wrote, one to a line.
    std::string cached;
};
HarnessRun emptyRootHarmlessly(const QString& root, const QString& scripts = {})
{
    QTemporaryDir cache;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("PYTHONDONTWRITEBYTECODE"));
    env.insert(QStringLiteral("PYTHONPYCACHEPREFIX"), cache.path());
    QProcess harness;
    harness.setProcessEnvironment(env);
    harness.setProcessChannelMode(QProcess::MergedChannels);
    QStringList arguments{QStringLiteral(OXEL_TESTS_DIR "/system/empty_root_harness.py"), root};
    if (!scripts.isEmpty())
        arguments.append(scripts);
    harness.start(QStringLiteral("python3"), arguments);
    const bool ended = harness.waitForFinished(START_LIMIT_MS) && harness.exitStatus() == QProcess::NormalExit;
    QStringList cached;
    QDirIterator it(cache.path(), {QStringLiteral("instrument.*"), QStringLiteral("lcd_screens.*")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        cached.append(it.next());
    return {ended ? harness.exitCode() : -1, harness.readAll(), cached.join(QLatin1Char('\n')).toStdString()};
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
    // First the harness itself: a root the script seeded, which the function empties, keeps every
    // file, the marker too, because the harness stops the first deleting call. Only then is the
    // host's root handed to it.
    {
        SeededRoot seeded;
        const std::string seededFiles = filesUnder(seeded.root.path());
        ASSERT_EQ(std::count(seededFiles.begin(), seededFiles.end(), '\n'), 2) << seededFiles;
        const HarnessRun emptied = emptyRootHarmlessly(seeded.root.path());
        ASSERT_EQ(emptied.exitCode, 3) << emptied.output.toStdString();
        ASSERT_TRUE(emptied.output.startsWith("deleting call: ")) << emptied.output.toStdString();
        ASSERT_EQ(filesUnder(seeded.root.path()), seededFiles) << emptied.output.toStdString();
        ASSERT_EQ(emptied.cached, "");
    }
    ScopedRoot scratch;
    ASSERT_TRUE(QFile::link(QStringLiteral("/"), scratch.path() + QStringLiteral("/host")));
    for (const QString& root : {QStringLiteral("/."), QStringLiteral("/tmp/.."), scratch.path() + QStringLiteral("/host")}) {
        const HarnessRun run = emptyRootHarmlessly(root);
        EXPECT_EQ(run.exitCode, 1) << root.toStdString();
        EXPECT_TRUE(run.output.startsWith("scripts/run: OXEL_ROOT ")) << run.output.toStdString();
        EXPECT_TRUE(run.output.contains("is the host's own root")) << run.output.toStdString();
        EXPECT_EQ(run.output.count('\n'), 1) << run.output.toStdString();
    }
}

// The harness above stops the ways round its replaced calls too: C functions through ctypes, the
// file objects that the replaced open makes, and the call that every way of running a program comes
// to. Each stand-in script here tries one on the root's marker.
TEST(RunScript, TheHarnessStopsEveryWayOfChangingAFile)
{
    // Bodies of the stand-in's empty_root, which has the marker's path in `marker`.
    const char* const ways[] = {
        "    import ctypes\n    ctypes.CDLL(None).truncate(marker.encode(), 0)\n",
        "    import io\n    io.FileIO(marker, 'w').close()\n",
        "    import _io\n    _io.FileIO(marker, 'r+').truncate(0)\n",
        "    import _io\n    _io.open(marker, 'w').close()\n",
        "    from multiprocessing import util\n"
        "    os.waitpid(util.spawnv_passfds(b'/bin/sh', ['sh', '-c', ': > \"$0\"', marker], []), 0)\n",
    };
    for (const char* way : ways) {
        QTemporaryDir scripts;
        QFile standIn(scripts.path() + QStringLiteral("/instrument.py"));
        ASSERT_TRUE(standIn.open(QIODevice::WriteOnly));
        standIn.write(QByteArray("import os\n\n\ndef empty_root(root):\n"
                                 "    marker = os.path.join(root, '.seeded-by-scripts-run')\n") + way);
        standIn.close();
        SeededRoot seeded;
        const std::string seededFiles = filesUnder(seeded.root.path());
        const HarnessRun run = emptyRootHarmlessly(seeded.root.path(), scripts.path());
        EXPECT_EQ(run.exitCode, 3) << way << run.output.toStdString();
        EXPECT_TRUE(run.output.startsWith("deleting call: ")) << way << run.output.toStdString();
        EXPECT_EQ(filesUnder(seeded.root.path()), seededFiles) << way;
    }
}

// Refused by the driver before it empties the last run's root, and by `bash scripts/run` before
// its build, which takes minutes in a fresh clone: the build's commands are never called.
TEST(RunScript, WhatIsRefusedIsRefusedWithOneLineBeforeTheBuildAndBeforeTheLastRunsRootIsEmptied)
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
        // Digits of other scripts, which the programs do not read as a number.
        {{}, "\u0661\u0660", "OXEL_TIME_SCALE must be a number"},
        {{}, "\uff11\uff10", "OXEL_TIME_SCALE must be a number"},
        {{}, "0", "OXEL_TIME_SCALE must be a number"},
        {{QStringLiteral("--interactive")}, "1001", "OXEL_TIME_SCALE must be a number"},
        {{QStringLiteral("--panel=abc")}, {}, "--panel needs a port number from 0 to 65535, not 'abc'"},
        {{QStringLiteral("--panel=65536")}, {}, "--panel needs a port number"},
        {{QStringLiteral("--pannel")}, {}, "unknown option '--pannel'"},
        {{QStringLiteral("--panel=%1").arg(taken.port)}, {}, "the panel's port " + QByteArray::number(taken.port) + " on 127.0.0.1 is taken"},
    };
    for (const Case& c : cases) {
        for (const bool throughRunScript : {false, true}) {
            const std::string name = (c.options.join(QLatin1Char(' ')) + QStringLiteral(" OXEL_TIME_SCALE=") +
                                      QString::fromUtf8(c.timeScale) +
                                      (throughRunScript ? QStringLiteral(", scripts/run") : QStringLiteral(", driver")))
                                         .toStdString();
            SeededRoot last;
            const std::string lastFiles = filesUnder(last.root.path());
            BuildStandIns build;
            RunDriver run(last.root.path(), c.options, c.timeScale, throughRunScript ? &build : nullptr);
            EXPECT_EQ(run.waitForEnd(), 1) << name;
            const QByteArray said = run.output();
            EXPECT_TRUE(said.startsWith("scripts/run: " + c.says)) << name << ": " << said.toStdString();
            EXPECT_EQ(said.count('\n'), 1) << name << ": " << said.toStdString();
            EXPECT_EQ(filesUnder(last.root.path()), lastFiles) << name;
            EXPECT_EQ(build.called(), QByteArray()) << name;
        }
    }
}

// `bash scripts/run` builds, besides what it runs, the analysis tool its summary names for the
// frame the run analysed.
TEST(RunScript, TheRunBuildsTheAnalysisToolItsSummaryNames)
{
    ScopedRoot root;
    BuildStandIns build;
    RunDriver run(root.path() + QStringLiteral("/instrument"), {}, {}, &build);
    EXPECT_NE(run.waitForEnd(), 0) << run.output().toStdString();
    const QByteArrayList called = build.called().split('\n');
    const auto building = std::find_if(called.begin(), called.end(), [](const QByteArray& line) {
        return line.startsWith("cmake --build ");
    });
    ASSERT_NE(building, called.end()) << build.called().toStdString();
    for (const char* target : {"oxelm", "oxelsimulator", "oxelrender", "oxelanalyze"})
        EXPECT_TRUE((*building + ' ').contains(QByteArray(" --target ") + target + ' ')) << target << ": " << building->toStdString();
}

// The driver takes exactly the time scales that both programs run at: a scale is read as the
// program reads OXEL_TIME_SCALE, and the simulator its --time-scale (one decoding, one parser).
TEST(RunScript, TakesExactlyTheTimeScalesTheProgramsTake)
{
    const QByteArray texts[] = {
        "10", "1e1", "1E+2", "+5", ".5", "5.", "00010", "0.001", "1000", "0.00099999999999999999999",
        "1000.0000000000001", "0.0009", "-5", "0", "inf", "+inf", "nan", "Infinity", "1e400", "0x10", "1_0",
        "1,5", "1.5.5", ".", "e5", "5e", "", " ",
        // White space around the number is dropped as the programs' QChar::isSpace has it, and a
        // byte-order mark as their decoding drops it; white space of other kinds is not.
        " 10", "10\t", "\n10\r", "\v10\f", "\u00a010", "10\u3000", "\u2028 10\u2003", "\u008510",
        "\x1c" "10", "10\x1f", "\u200b10", "\ufeff10", "\ufeff\ufeff10", "10\ufeff", "1 0",
        // Digits of other scripts.
        "\u0661\u0660", "\uff11\uff10", "1\uff10", "\u0967", "1\u066b5",
    };
    // The driver's verdicts, one line each, from one run of its check over every text. The texts
    // go into its environment as bytes: a QString would lose a leading byte-order mark.
    const auto caseName = [](qsizetype i) { return "OXEL_SCALE_CASE_" + QByteArray::number(i); };
    for (qsizetype i = 0; i < std::size(texts); ++i)
        ASSERT_TRUE(qputenv(caseName(i), texts[i]));
    QProcess check;
    check.start(QStringLiteral("python3"),
                {QStringLiteral("-B"), QStringLiteral("-c"),
                 QStringLiteral("import os, sys\n"
                                "sys.path.insert(0, sys.argv[1])\n"
                                "import instrument\n"
                                "for i in range(int(sys.argv[2])):\n"
                                "    os.environ['OXEL_TIME_SCALE'] = os.environ['OXEL_SCALE_CASE_%d' % i]\n"
                                "    try:\n"
                                "        instrument.time_scale(False)\n"
                                "        print('taken')\n"
                                "    except SystemExit:\n"
                                "        print('refused')\n"),
                 QStringLiteral(OXEL_TESTS_DIR "/../scripts"), QString::number(std::size(texts))});
    ASSERT_TRUE(check.waitForFinished(HANG_BOUND_MS));
    for (qsizetype i = 0; i < std::size(texts); ++i)
        qunsetenv(caseName(i));
    const QByteArrayList verdicts = check.readAllStandardOutput().split('\n');
    ASSERT_EQ(verdicts.size(), qsizetype(std::size(texts)) + 1) << check.readAllStandardError().toStdString();

    const QByteArray before = qgetenv(SystemMachineClock::SCALE_ENV);
    const bool wasSet = qEnvironmentVariableIsSet(SystemMachineClock::SCALE_ENV);
    int accepted = 0;
    for (qsizetype i = 0; i < std::size(texts); ++i) {
        const QByteArray& text = texts[i];
        ASSERT_TRUE(qputenv(SystemMachineClock::SCALE_ENV, text));
        const bool programTakes = SystemMachineClock::scaleFromEnvironment().has_value();
        // The driver hands the simulator its default for an empty OXEL_TIME_SCALE, as the program
        // takes its own.
        const bool simulatorTakes = text.isEmpty() || SystemMachineClock::parseScale(QString::fromLocal8Bit(text)).has_value();
        accepted += programTakes;
        EXPECT_EQ(programTakes, simulatorTakes) << "'" << text.toStdString() << "'";
        EXPECT_EQ(verdicts[i], programTakes ? "taken" : "refused") << "'" << text.toStdString() << "'";
    }
    if (wasSet)
        qputenv(SystemMachineClock::SCALE_ENV, before);
    else
        qunsetenv(SystemMachineClock::SCALE_ENV);
    // Both kinds are in the table.
    EXPECT_EQ(accepted, 20);
}

// The process ids of the programs that run under `root`, by the OXEL_ROOT they were given.
QList<qint64> programsUnder(const QString& root)
{
    QList<qint64> found;
    const QByteArray entry = "OXEL_ROOT=" + root.toLocal8Bit();
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
        if (pid.toLongLong() > 0 && environ.open(QIODevice::ReadOnly) && environ.readAll().split('\0').contains(entry))
            found.append(pid.toLongLong());
    }
    return found;
}

// The simulator and the program are watched for the whole session, not only while a step waits
// for them: at the terminal with nothing typed, and at the page with the terminal's input closed.
// Either one's end ends the run at once, stops the other and says how it ended.
TEST(RunScript, AProgramThatEndsDuringTheSessionEndsTheRunAtOnceAndStopsTheOther)
{
    struct Case {
        QString option;
        QString killed;
        QString other;
        QByteArray says;
    };
    const Case cases[] = {
        {QStringLiteral("--interactive"), QStringLiteral("oxelsimulator"), QStringLiteral("oxelm"), "the simulator ended (signal 9)"},
        {QStringLiteral("--panel=0"), QStringLiteral("oxelsimulator"), QStringLiteral("oxelm"), "the simulator ended (signal 9)"},
        {QStringLiteral("--interactive"), QStringLiteral("oxelm"), QStringLiteral("oxelsimulator"), "the program ended (signal 9)"},
    };
    for (const Case& c : cases) {
        const std::string name = (c.option + QLatin1Char(' ') + c.killed).toStdString();
        ScopedRoot root;
        RunDriver run(root.path(), {c.option}, "10");
        ASSERT_TRUE(run.waitForOutput("== the instrument is ready")) << run.output().toStdString();
        if (c.option.startsWith(QStringLiteral("--panel")))
            run.driver.closeWriteChannel();
        const QMap<QString, RunDriver::Child> children = run.children();
        ASSERT_TRUE(children.contains(c.killed) && children.contains(c.other)) << name;

        ::kill(pid_t(children[c.killed].pid), SIGKILL);
        EXPECT_EQ(run.waitForEnd(), 1) << name << ":\n" << run.output().toStdString();
        EXPECT_TRUE(run.output().contains(c.says)) << name << ":\n" << run.output().toStdString();
        EXPECT_FALSE(processExists(children[c.other].pid)) << name;
    }
}

// Whether a panel could listen on loopback port `port` now, as the simulator binds it.
bool portIsFree(int port)
{
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int reuse = 1;
    ::setsockopt(probe, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(quint16(port));
    const bool bound = ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(probe);
    return bound;
}

// A kill (SIGTERM) and a closed terminal (SIGHUP) end the session as Ctrl-C (SIGINT) does: both
// programs stopped, the panel's port free for the next run, and the script says how it ended.
TEST(RunScript, AnEndingSignalStopsBothProgramsAndSaysSo)
{
    struct Case {
        int signal;
        QString option;
        QByteArray says;
    };
    const Case cases[] = {
        {SIGTERM, QStringLiteral("--panel=0"), "scripts/run: ended by SIGTERM; the simulator and the program are stopped\n"},
        {SIGHUP, QStringLiteral("--interactive"), "scripts/run: ended by SIGHUP; the simulator and the program are stopped\n"},
    };
    for (const Case& c : cases) {
        const std::string name = std::string(strsignal(c.signal)) + ' ' + c.option.toStdString();
        ScopedRoot root;
        RunDriver run(root.path(), {c.option}, "10");
        ASSERT_TRUE(run.waitForOutput("== the instrument is ready")) << name << ":\n" << run.output().toStdString();
        const QRegularExpressionMatch panel =
            QRegularExpression(QStringLiteral("== front panel: http://127.0.0.1:(\\d+)/")).match(QString::fromUtf8(run.output()));
        const QList<qint64> programs = programsUnder(root.path());
        ASSERT_EQ(programs.size(), 2) << name;

        ::kill(pid_t(run.driver.processId()), c.signal);
        EXPECT_EQ(run.waitForEnd(), 128 + c.signal) << name << ":\n" << run.output().toStdString();
        EXPECT_TRUE(run.output().endsWith(c.says)) << name << ":\n" << run.output().toStdString();
        const QList<qint64> left = programsUnder(root.path());
        EXPECT_EQ(left, QList<qint64>()) << name;
        for (const qint64 pid : left)
            ::kill(pid_t(pid), SIGKILL);
        if (c.option.startsWith(QStringLiteral("--panel"))) {
            ASSERT_TRUE(panel.hasMatch()) << run.output().toStdString();
            EXPECT_TRUE(portIsFree(panel.captured(1).toInt())) << name;
        }
    }
}

// Started as `nohup bash scripts/run --interactive &` starts it, with SIGHUP ignored, the script
// and both programs stay up when the terminal closes and every process of the session gets SIGHUP.
TEST(RunScript, AHangUpIgnoredAtTheStartIsIgnoredByTheScriptAndBothPrograms)
{
    ScopedRoot root;
    RunDriver run(root.path(), {QStringLiteral("--interactive")}, "10", nullptr, true);
    ASSERT_TRUE(run.waitForOutput("== the instrument is ready")) << run.output().toStdString();
    const QList<qint64> programs = programsUnder(root.path());
    ASSERT_EQ(programs.size(), 2);

    ::kill(-pid_t(run.driver.processId()), SIGHUP);
    // The simulator answers a command typed after the hang-up, through the script.
    run.driver.write("bogus\n");
    EXPECT_TRUE(run.waitForOutput("unknown command: bogus")) << run.output().toStdString();
    EXPECT_EQ(programsUnder(root.path()), programs);
    run.driver.write("quit\n");
    EXPECT_EQ(run.waitForEnd(), 0) << run.output().toStdString();
    for (const qint64 pid : programsUnder(root.path()))
        ::kill(pid_t(pid), SIGKILL);
}

// A script killed outright (SIGKILL), with no time to stop anything, still takes both programs
// with it: at the page, where the simulator does not end with its input.
TEST(RunScript, AKilledScriptTakesBothProgramsWithIt)
{
    ScopedRoot root;
    RunDriver run(root.path(), {QStringLiteral("--panel=0")}, "10");
    ASSERT_TRUE(run.waitForOutput("== the instrument is ready")) << run.output().toStdString();
    ASSERT_EQ(programsUnder(root.path()).size(), 2);

    ::kill(pid_t(run.driver.processId()), SIGKILL);
    EXPECT_TRUE(QTest::qWaitFor([&] { return programsUnder(root.path()).isEmpty(); }, START_LIMIT_MS));
    for (const qint64 pid : programsUnder(root.path()))
        ::kill(pid_t(pid), SIGKILL);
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

// Bytes from the simulator that are no text, such as a picture written to its own output or
// error, are shown as they decode, and the session goes on: later answers and errors are shown
// and "quit" ends it.
TEST(RunScript, BytesThatAreNoTextFromTheSimulatorLeaveTheSessionGoingOn)
{
    ScopedRoot root;
    RunDriver run(root.path(), {QStringLiteral("--interactive")}, "10");
    ASSERT_TRUE(run.waitForOutput("== the instrument is ready")) << run.output().toStdString();
    const QByteArray picture = (root.path() + QStringLiteral("/after.png")).toLocal8Bit();
    run.driver.write("lcd png /dev/stdout\nlcd png " + picture + "\nlcd png /dev/stderr\nbogus\n");
    EXPECT_TRUE(run.waitForOutput("\nlcd png: wrote " + picture + "\n")) << run.output().toStdString();
    EXPECT_TRUE(run.waitForOutput("unknown command: bogus")) << run.output().toStdString();
    run.driver.write("quit\n");
    EXPECT_EQ(run.waitForEnd(), 0) << run.output().toStdString();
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
