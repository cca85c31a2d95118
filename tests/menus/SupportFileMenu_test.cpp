// The support archive written onto a simulated stick by the real tar and gzip, its machine's
// timing, its clean-up of the mount point and its failures.
#include "MenuRig.h"

#include "menus/SupportFileMenu.h"

#include "support/FakeMachineClock.h"
#include "support/Mounts.h"
#include "support/SimSystemControl.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>

namespace {

// Generous for a loaded machine under the sanitizers; reached only when a process hangs.
constexpr qint64 PROCESS_BOUND_MS = 120000;

const QByteArray SERIAL_CONFIG =
    "<config>\n"
    "  <lastWritten value=\"never\"/>\n"
    "  <international.language value=\"English\"/>\n"
    "  <mfg.serialNo.machine value=\"SN 12/../34\"/>\n"
    "</config>\n";

// Replaces PATH for the life of the object, so the menu's "tar" is a stand-in or missing.
class ScopedPath {
public:
    explicit ScopedPath(const QString& path) : previous(qgetenv("PATH")) { qputenv("PATH", path.toLocal8Bit()); }
    ~ScopedPath() { qputenv("PATH", previous); }

private:
    QByteArray previous;
};

class SupportFile : public MenuTest {
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        setUpStorage();
    }

    SupportFileMenu* enter()
    {
        menu = new SupportFileMenu(&rootMenu, &lcd);
        open(menu);
        return menu;
    }
    // One 2 Hz slice of the host, then its redraw.
    void tick()
    {
        EXPECT_EQ(current->timeSlice_2Hz(), 0);
        current->display();
    }
    void ticksUntilState(int wanted, int most)
    {
        for (int i = 0; i < most && menu->state != wanted; ++i)
            tick();
        ASSERT_EQ(menu->state, wanted);
    }
    // Lets the event loop deliver the commands' ends until `done` holds.
    static void processEventsUntil(const std::function<bool()>& done)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < PROCESS_BOUND_MS)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        ASSERT_TRUE(done()) << "no end within the bound";
    }
    void awaitScriptResult()
    {
        processEventsUntil([this] { return menu->scriptResult != SupportFileMenu::SCRIPT_RUNNING; });
    }

    static void writeFile(const QString& instrumentPath, const QByteArray& content)
    {
        const QString path = PathRoot::map(instrumentPath);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    static QString stick(const QString& name = QString())
    {
        return PathRoot::map(SupportFileMenu::mountPoint) + (name.isEmpty() ? QString() : QLatin1Char('/') + name);
    }
    // The archive's stamp for the machine clock's time now, in local time.
    QString stamp() const
    {
        const auto ns = std::chrono::nanoseconds(clock.wallTime().time_since_epoch()).count();
        return QDateTime::fromMSecsSinceEpoch(ns / 1000000).toString(QStringLiteral("yyMMddhhmmss"));
    }
    // A stand-in "tar" in a folder of its own, put first on PATH by the caller.
    QString standIn(const QByteArray& script)
    {
        const QString path = tools.path() + QStringLiteral("/tar");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n" + script);
        file.close();
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
        return tools.path() + QLatin1Char(':') + QString::fromLocal8Bit(qgetenv("PATH"));
    }
    QList<QProcess*> processes() const { return menu->findChildren<QProcess*>(); }

    FakeMachineClock clock;
    QTemporaryDir tools;
    SupportFileMenu* menu = nullptr;
};

// Runs `program` with `arguments` to its end and returns what it printed.
QByteArray run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(int(PROCESS_BOUND_MS)));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
}

TEST_F(SupportFile, WritesTheFilesPresentAtEntryInTableOrderAndTheirContent)
{
    const QList<QPair<QString, QByteArray>> present = {
        {QStringLiteral("/root/data/machinedata.xml"), "<machine/>\n"},
        {QStringLiteral("/root/data/sampledata.xml"), "<sample id=\"1\"/>\n"},
        {QStringLiteral("/root/data/analysis.raw"), QByteArray("\x00\x01\xff\x1b raw", 9).repeated(5000)},
        {QStringLiteral("/root/data/postTube.raw"), QByteArray(70000, '\x7f')},
    };
    for (const auto& [path, content] : present)
        writeFile(path, content);
    // A folder in place of a file is no support file.
    QDir().mkpath(PathRoot::map(QStringLiteral("/root/data/cal.raw")));
    ASSERT_TRUE(SimStorage::stickIn());
    resetConfig();
    writeFile(QStringLiteral("/root/config/configout.xml"), SERIAL_CONFIG);
    Config().init(Config::programSources());

    enter();
    EXPECT_EQ(menu->presentFiles,
              QStringList({QStringLiteral("/root/data/machinedata.xml"), QStringLiteral("/root/data/sampledata.xml"),
                           QStringLiteral("/root/data/analysis.raw"), QStringLiteral("/root/data/postTube.raw"),
                           QStringLiteral("/root/config/configout.xml")}));
    ticksUntilState(6, 3);
    const QString archive = stick(QStringLiteral("diagnostic_SN_12____34_") + stamp() + QStringLiteral(".tar.gz"));
    EXPECT_EQ(menu->archiveBase, SupportFileMenu::mountPoint + QStringLiteral("/diagnostic_SN_12____34_") + stamp());
    awaitScriptResult();
    EXPECT_EQ(menu->scriptResult, SupportFileMenu::SCRIPT_SUCCEEDED);
    ticksUntilState(0, 20);
    expectScreen("support_remove");

    ASSERT_TRUE(QFileInfo::exists(archive)) << archive.toStdString();
    EXPECT_FALSE(QFileInfo::exists(stick(QFileInfo(archive).completeBaseName())));
    const QStringList members = QString::fromUtf8(run(QStringLiteral("tar"), {QStringLiteral("-tzf"), archive}))
                                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(members, QStringList({QStringLiteral("root/data/machinedata.xml"), QStringLiteral("root/data/sampledata.xml"),
                                    QStringLiteral("root/data/analysis.raw"), QStringLiteral("root/data/postTube.raw"),
                                    QStringLiteral("root/config/configout.xml")}));
    QTemporaryDir unpacked;
    run(QStringLiteral("tar"), {QStringLiteral("-xzf"), archive, QStringLiteral("-C"), unpacked.path()});
    for (const auto& [path, content] : present) {
        QFile file(unpacked.path() + path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        EXPECT_EQ(file.readAll(), content) << path.toStdString();
    }
    QFile config(unpacked.path() + QStringLiteral("/root/config/configout.xml"));
    ASSERT_TRUE(config.open(QIODevice::ReadOnly));
    EXPECT_EQ(config.readAll(), SERIAL_CONFIG);
}

// The machine's steps tick by tick: a quick command is accepted on the eleventh tick in state 6,
// a slow one on the tick after its end.
TEST_F(SupportFile, AcceptsTheEndOnlyAfterTenTicksAndThenShowsTheRemoveWindow)
{
    ASSERT_TRUE(SimStorage::stickIn());
    enter();
    tick();
    EXPECT_EQ(menu->state, 4);
    expectScreen("root_en");
    tick();
    EXPECT_EQ(menu->state, 5);
    expectScreen("support_writing");
    tick();
    ASSERT_EQ(menu->state, 6);
    awaitScriptResult();
    for (int i = 1; i <= 10; ++i) {
        tick();
        ASSERT_EQ(menu->state, 6) << "tick " << i;
    }
    expectScreen("support_writing");
    tick();
    EXPECT_EQ(menu->state, 7);
    EXPECT_FALSE(menu->windowOpen);
    expectScreen("root_en");
    tick();
    EXPECT_EQ(menu->state, 8);
    tick();
    EXPECT_EQ(menu->state, 9);
    expectScreen("support_remove");
    tick();
    EXPECT_EQ(menu->state, 0);
    tick();
    EXPECT_EQ(menu->state, 0);

    // A slow command: the countdown has run out long before its end.
    press(ESC);
    ScopedPath path(standIn("read code\n: > \"$2\"\nexit \"$code\"\n"));
    clock.advance(std::chrono::seconds(1));
    enter();
    ticksUntilState(6, 3);
    for (int i = 0; i < 30; ++i)
        tick();
    EXPECT_EQ(menu->state, 6);
    ASSERT_EQ(processes().size(), 1);
    processes()[0]->write("0\n");
    awaitScriptResult();
    EXPECT_EQ(menu->scriptResult, SupportFileMenu::SCRIPT_SUCCEEDED);
    tick();
    EXPECT_EQ(menu->state, 7);
}

// The file systems are synced once the commands have ended and before the remove or failure
// window asks for the stick: a stick pulled at that prompt holds the whole archive.
TEST_F(SupportFile, SyncsBeforeAskingForTheStickToBePulled)
{
    const struct {
        const char* what;
        QByteArray tar;  // a stand-in "tar"; empty for the real one
        const char* window;
    } cases[] = {
        {"the archive is written", QByteArray(), "support_remove"},
        {"tar fails", "exit 2\n", "support_failed"},
    };
    SimSystemControl system;
    ASSERT_TRUE(system);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<ScopedPath> path;
        if (!c.tar.isEmpty())
            path.emplace(standIn(c.tar));
        ASSERT_TRUE(SimStorage::stickIn());
        enter();
        ticksUntilState(6, 3);
        awaitScriptResult();
        const int syncs = system->syncs();
        ticksUntilState(7, 11);
        EXPECT_EQ(system->syncs(), syncs);
        tick();
        EXPECT_EQ(system->syncs(), syncs + 1);
        EXPECT_FALSE(menu->windowOpen);
        expectScreen("root_en");
        tick();
        EXPECT_TRUE(menu->windowOpen);
        expectScreen(c.window);
        ticksUntilState(0, 2);
        EXPECT_EQ(system->syncs(), syncs + 1);
        ASSERT_TRUE(SimStorage::stickOut());
        press(ENTER);
        clock.advance(std::chrono::seconds(1));
    }
}

// A stick pulled after the writing window has opened but before the command starts: nothing is
// started, the window closes and the stick is asked for again; put back, it is written to.
TEST_F(SupportFile, AStickPulledBeforeTheStartIsAskedForAgain)
{
    ASSERT_TRUE(SimStorage::stickIn());
    enter();
    ticksUntilState(5, 2);
    expectScreen("support_writing");
    ASSERT_TRUE(SimStorage::stickOut());
    tick();
    EXPECT_EQ(menu->state, 2);
    EXPECT_FALSE(menu->windowOpen);
    expectScreen("root_en");
    EXPECT_TRUE(processes().isEmpty());
    EXPECT_EQ(menu->scriptResult, SupportFileMenu::SCRIPT_NO_RESULT);
    tick();
    EXPECT_EQ(menu->state, 3);
    expectScreen("support_insert");
    ASSERT_TRUE(SimStorage::stickIn());
    ticksUntilState(6, 4);
    EXPECT_EQ(processes().size(), 1);
    awaitScriptResult();
    EXPECT_EQ(menu->scriptResult, SupportFileMenu::SCRIPT_SUCCEEDED);
}

// However long the configured serial number, the archive's name fits a file name: its first 100
// characters are used.
TEST_F(SupportFile, AnOverlongSerialNumberIsCutAndTheArchiveWritten)
{
    const QString serial = QStringLiteral("SN-1234567").repeated(30);
    resetConfig();
    writeFile(QStringLiteral("/root/config/configout.xml"),
              "<config>\n  <lastWritten value=\"never\"/>\n  <international.language value=\"English\"/>\n"
              "  <mfg.serialNo.machine value=\"" + serial.toLatin1() + "\"/>\n</config>\n");
    Config().init(Config::programSources());
    ASSERT_TRUE(SimStorage::stickIn());
    enter();
    ticksUntilState(6, 3);
    EXPECT_EQ(menu->archiveBase,
              SupportFileMenu::mountPoint + QStringLiteral("/diagnostic_") + serial.left(100) + QLatin1Char('_') + stamp());
    awaitScriptResult();
    EXPECT_EQ(menu->scriptResult, SupportFileMenu::SCRIPT_SUCCEEDED);
    EXPECT_TRUE(QFileInfo::exists(PathRoot::map(menu->archiveBase) + QStringLiteral(".tar.gz")));
}

TEST_F(SupportFile, EnterLeavesOnlyOnceTheStickIsOut)
{
    ASSERT_TRUE(SimStorage::stickIn());
    enter();
    ticksUntilState(6, 3);
    awaitScriptResult();
    ticksUntilState(0, 20);
    press(ENTER);
    EXPECT_EQ(current, menu);
    expectScreen("support_remove");
    ASSERT_TRUE(SimStorage::stickOut());
    press(ENTER);
    EXPECT_EQ(current, &rootMenu);
    expectScreen("root_en");

    // Without a stick the menu asks for one; Enter cancels and closes the window.
    enter();
    tick();
    tick();
    EXPECT_EQ(menu->state, 3);
    expectScreen("support_insert");
    press(ENTER);
    EXPECT_EQ(current, &rootMenu);
    expectScreen("root_en");
}

TEST_F(SupportFile, AStickPutInWhileAskedForIsWrittenTo)
{
    enter();
    ticksUntilState(3, 2);
    tick();
    EXPECT_EQ(menu->state, 3);
    ASSERT_TRUE(SimStorage::stickIn());
    tick();
    EXPECT_EQ(menu->state, 4);
    expectScreen("root_en");
    ticksUntilState(6, 2);
    awaitScriptResult();
    EXPECT_EQ(menu->scriptResult, SupportFileMenu::SCRIPT_SUCCEEDED);
}

// Each way a command can fail ends in the failure window, never in a wait without end.
TEST_F(SupportFile, AFailingCommandEndsInTheFailureWindow)
{
    enum Fault { ARCHIVE_PATH_TAKEN, COMPRESSED_PATH_TAKEN, TAR_MISSING, TAR_CRASHES };
    const struct {
        const char* what;
        Fault fault;
    } cases[] = {
        {"tar cannot write its archive", ARCHIVE_PATH_TAKEN},
        {"gzip cannot write its file", COMPRESSED_PATH_TAKEN},
        {"tar is not found", TAR_MISSING},
        {"tar crashes", TAR_CRASHES},
    };
    writeFile(QStringLiteral("/root/data/postdata.xml"), "<post/>\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(SimStorage::stickIn());
        const QString base = stick(QStringLiteral("diagnostic__") + stamp());
        std::optional<ScopedPath> path;
        switch (c.fault) {
        case ARCHIVE_PATH_TAKEN:
            QDir().mkpath(base + QStringLiteral(".tar"));
            break;
        case COMPRESSED_PATH_TAKEN:
            QDir().mkpath(base + QStringLiteral(".tar.gz/inside"));
            break;
        case TAR_MISSING:
            path.emplace(tools.path());
            break;
        case TAR_CRASHES:
            // An archive is left behind, so only the crash tells it failed.
            path.emplace(standIn(": > \"$2\"\nkill -SEGV $$\n"));
            break;
        }
        enter();
        ticksUntilState(6, 3);
        awaitScriptResult();
        EXPECT_EQ(menu->scriptResult, SupportFileMenu::SCRIPT_FAILED);
        ticksUntilState(0, 20);
        expectScreen("support_failed");
        EXPECT_EQ(menu->scriptResult, SupportFileMenu::SCRIPT_NO_RESULT);
        // The stick is still mounted: the clean-up after the failure leaves it alone.
        EXPECT_TRUE(QFileInfo::exists(stick()));
        ASSERT_TRUE(SimStorage::stickOut());
        press(ENTER);
        EXPECT_EQ(current, &rootMenu);
        clock.advance(std::chrono::seconds(1));
    }
}

// A stick pulled during the writing and put back: the first command's end, a failure, must not
// decide the second run, which succeeds.
TEST_F(SupportFile, OnlyTheCurrentCommandsEndCounts)
{
    ASSERT_TRUE(SimStorage::stickIn());
    ScopedPath path(standIn("read code\n[ \"$code\" = 0 ] && : > \"$2\"\nexit \"$code\"\n"));
    enter();
    ticksUntilState(6, 3);
    ASSERT_TRUE(SimStorage::stickOut());
    tick();
    EXPECT_EQ(menu->state, 2);
    tick();
    expectScreen("support_insert");
    ASSERT_TRUE(SimStorage::stickIn());
    clock.advance(std::chrono::seconds(1));
    ticksUntilState(6, 4);
    const QList<QProcess*> started = processes();
    ASSERT_EQ(started.size(), 2);
    QProcess* first = started[0] == menu->process ? started[1] : started[0];
    first->write("1\n");
    processEventsUntil([first] { return first->state() == QProcess::NotRunning; });
    QCoreApplication::processEvents();
    EXPECT_EQ(menu->scriptResult, SupportFileMenu::SCRIPT_RUNNING);
    menu->process->write("0\n");
    awaitScriptResult();
    EXPECT_EQ(menu->scriptResult, SupportFileMenu::SCRIPT_SUCCEEDED);
    ticksUntilState(0, 20);
    expectScreen("support_remove");
    EXPECT_TRUE(QFileInfo::exists(PathRoot::map(menu->archiveBase) + QStringLiteral(".tar.gz")));
}

TEST_F(SupportFile, EscapeDuringTheWritingKillsTheCommandAndKeepsThePartialArchive)
{
    ASSERT_TRUE(SimStorage::stickIn());
    ScopedPath path(standIn(": > \"$2\"\nread code\nexit 0\n"));
    enter();
    ticksUntilState(6, 3);
    processEventsUntil([this] { return QFileInfo::exists(PathRoot::map(menu->archiveBase) + QStringLiteral(".tar")); });
    const QString partial = PathRoot::map(menu->archiveBase) + QStringLiteral(".tar");
    const qint64 pid = menu->process->processId();
    ASSERT_GT(pid, 0);
    press(ESC);
    EXPECT_EQ(current, &rootMenu);
    expectScreen("root_en");
    EXPECT_EQ(::kill(pid_t(pid), 0), -1) << "the command still runs";
    EXPECT_TRUE(QFileInfo::exists(partial));
}

// What entering does to the mount point before anything is written.
TEST_F(SupportFile, EntryUnmountsAPulledStickAndDeletesALeftoverFolder)
{
    QTemporaryDir outside;
    writeFile(QStringLiteral("/keep/inside.txt"), "kept\n");
    const struct {
        const char* what;
        std::function<void()> arrange;
        bool folderRemains;
        bool mountLineRemains;
    } cases[] = {
        {"a stick in place stays", [] { ASSERT_TRUE(SimStorage::stickIn()); }, true, true},
        {"a pulled stick is unmounted and its folder deleted",
         [] {
             ASSERT_TRUE(SimStorage::stickIn());
             writeFile(QStringLiteral("/mnt/usbstick/old/diagnostic_1.tar.gz"), "old");
             ASSERT_TRUE(SimStorage::stickPull());
         },
         false, false},
        {"a folder with nothing mounted on it is deleted with its tree",
         [] {
             writeFile(QStringLiteral("/mnt/usbstick/a/b/c.txt"), "c");
             writeFile(QStringLiteral("/mnt/usbstick/d.txt"), "d");
         },
         false, false},
        {"a link inside is deleted, not followed",
         [] {
             writeFile(QStringLiteral("/mnt/usbstick/e.txt"), "e");
             QFile::link(PathRoot::map(QStringLiteral("/keep")), PathRoot::map(QStringLiteral("/mnt/usbstick/keep")));
             QFile::link(PathRoot::map(QStringLiteral("/keep/inside.txt")),
                         PathRoot::map(QStringLiteral("/mnt/usbstick/inside.txt")));
         },
         false, false},
        {"a mount point that is a link is deleted as a link",
         [] { QFile::link(PathRoot::map(QStringLiteral("/keep")), PathRoot::map(QStringLiteral("/mnt/usbstick"))); },
         false, false},
        {"a hidden entry is not listed, so the folder stays",
         [] {
             writeFile(QStringLiteral("/mnt/usbstick/.hidden"), "h");
             writeFile(QStringLiteral("/mnt/usbstick/shown"), "s");
         },
         true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        enter();
        EXPECT_EQ(QFileInfo::exists(stick()) || QFileInfo(stick()).isSymLink(), c.folderRemains);
        EXPECT_EQ(MountTable::hasMountPoint(MountTable::read(), SupportFileMenu::mountPoint), c.mountLineRemains);
        EXPECT_FALSE(QFileInfo::exists(stick(QStringLiteral("shown"))));
        // What a link pointed at is untouched.
        QFile kept(PathRoot::map(QStringLiteral("/keep/inside.txt")));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), QByteArray("kept\n"));
        // The folder left counts as a stick; the other device's mount stays.
        tick();
        EXPECT_EQ(menu->state, c.folderRemains ? 4 : 2);
        EXPECT_TRUE(MountTable::hasMountPoint(MountTable::read(), SimStorage::INTERNAL_MOUNT));
        press(ESC);
        ASSERT_TRUE(SimStorage::stickOut());
    }
}

}  // namespace
