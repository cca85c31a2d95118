// The end of a burn-in run: the configuration and record, the archive on the stick with the real
// tar and gzip, its failures, the success window and the serial number that cannot name files.
#include "PrintingMachineRig.h"

#include "fsm/BurnInEndOfRun.h"
#include "fsm/BurnInFsm.h"
#include "fsm/TimeDisplay.h"
#include "support/FileSizeLimit.h"
#include "support/Mounts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <optional>

namespace {

// Generous for a loaded machine under the sanitizers; reached only when a program hangs.
constexpr qint64 PROCESS_BOUND_MS = 120000;

// Replaces PATH for the life of the object.
class ScopedPath {
public:
    // The old PATH is read before the new one is put and is put back by the destructor, so a case
    // that stops on a failed ASSERT still leaves the next case the PATH it began with.
    explicit ScopedPath(const QString& path) : previous(qgetenv("PATH")) { qputenv("PATH", path.toLocal8Bit()); }
    ~ScopedPath() { qputenv("PATH", previous); }

private:
    QByteArray previous;
};

// A file that cannot be opened reads as the text missing, so an absent file never compares equal
// to expected content merely by being empty.
QByteArray readFile(const QString& hostPath)
{
    QFile file(hostPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("missing");
}

// The path is mapped under the test's root and its parent folders are made first; a failed open
// stops only this helper, since ASSERT_TRUE returns from the function it is in, and the calling
// test goes on already marked failed.
void writeFile(const QString& instrumentPath, const QByteArray& content)
{
    const QString path = PathRoot::map(instrumentPath);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// Every case but the unsafe-serial one uses this serial; the archive on the stick is named from
// it, A123_VJ.tar.gz.
const QString SERIAL = QStringLiteral("A123");
// One cycle and no final positions, so the exit step's FinalTubePosition and FinalLabelPosition
// can be seen to land above Cycle1.
const QByteArray RECORD = "<Unit>\n   <Cycle1>\n      <HomePos value=\"1950\"/>\n   </Cycle1>\n</Unit>\n";

class EndOfRun : public PrintingMachineRig {
protected:
    void SetUp() override
    {
        PrintingMachineRig::SetUp();
        setUpStorage();
        // Burn-in is on, the internal printer off and both encoder offsets zero, so the corrected
        // offsets can be read back exactly and the success path can be seen to leave the printer
        // off.
        configure("<fsm.burnIn value=\"true\"/>\n<printer.internal.enable value=\"false\"/>\n"
                  "<encoder.location.tubeRead value=\"0\"/>\n<encoder.location.calRead value=\"0\"/>\n");
        // These reach the record unchanged as the final positions and, plus the corrections given
        // to exitEntry, become the stored offsets: 400 + 5 = 405 and -300 + (-3) = -303 in the
        // first case.
        machineData->tube = 400;
        machineData->calLabel = -300;
        oxel.oxel().burnIn = true;
        // BURN_PATH is static and must be formed before any file is placed under it; the record
        // test shows it as /mnt/storage/A123_VJ/ for this serial.
        ASSERT_TRUE(BurnInFsm::formBurnPath(SERIAL));
        writeFile(BurnInFsm::BURN_PATH + SERIAL + QStringLiteral(".xml"), RECORD);
        // Three bytes repeated 4000 times make a 12000-byte binary file, which the archive must
        // carry byte for byte.
        writeFile(BurnInFsm::BURN_PATH + QStringLiteral("tubecheck_1.raw"), QByteArray("\x00\x01\xff", 3).repeated(4000));
        // An older config.xml whose content shows whether the exit step copied the new
        // configuration over it.
        writeFile(QStringLiteral("/root/config/config.xml"), "<config>old</config>\n");
    }
    void TearDown() override
    {
        // The run is dropped while the rig it was built over still stands, and the static
        // BURN_PATH is cleared so no later test finds this one's folder.
        run.reset();
        BurnInFsm::BURN_PATH.clear();
        PrintingMachineRig::TearDown();
    }

    void make(const QString& serial = SERIAL)
    {
        // A fresh run over the fixture's state, record map and time display; the first case sees
        // cycleRecord changed after the exit step, so the run writes into this very map.
        run.emplace(&oxel.oxel(), state, cycleRecord, timeDisplay, serial);
    }
    // One tick of the machine's frame: the entry flag, then the state's work.
    void tick(e_msg msg = NO_MSG)
    {
        // Entry is true on the first tick after the state changed; prevState starts at 0, so a
        // state set by hand, as B_DONE in the success-window case, is entered on its first tick.
        const bool entry = state != prevState;
        prevState = state;
        // The run returns the next state and reports the end through done and exitCode, which the
        // cases read after each tick.
        state = run->tick(state, entry, msg, done, exitCode);
    }
    // Ticks, letting the programs' ends arrive, until the state is `wanted` or a bound passes.
    bool tickUntil(int wanted)
    {
        QElapsedTimer timer;
        timer.start();
        // The bound is checked on every pass, so a program that never ends fails the case after
        // PROCESS_BOUND_MS instead of hanging it; only while counting down does a pass wait, up to
        // 50 ms, for events to arrive.
        while (state != wanted && timer.elapsed() < PROCESS_BOUND_MS) {
            tick();
            if (state == BurnInEndOfRun::B_COUNT_DOWN)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        return state == wanted;
    }
    // B_EXIT's entry tick with the given corrections.
    void exitTick(int tubeCorrection = 0, int labelCorrection = 0)
    {
        // Both are set to B_EXIT and exitEntry is called directly with the corrections; it returns
        // a different state, so the next tick() sees entry true, for instance for INSERT_USB.
        prevState = state = BurnInEndOfRun::B_EXIT;
        state = run->exitEntry(tubeCorrection, labelCorrection);
    }
    QString stick(const QString& name = QString()) const
    {
        // With no name this is the mapped mount folder itself; with one, that name joined by a
        // slash.
        return PathRoot::map(SimStorage::STICK_MOUNT) + (name.isEmpty() ? QString() : QLatin1Char('/') + name);
    }
    QString archive() const { return stick(SERIAL + QStringLiteral("_VJ.tar.gz")); }

    // Starts with one key; after the exit step it holds only the two final positions, so the step
    // replaces the map's content rather than adding to it.
    QMap<QString, QString> cycleRecord{{"HomePos", "1"}};
    TimeDisplay timeDisplay{&oxel.oxel()};
    int state = BurnInEndOfRun::B_EXIT;
    int prevState = 0;
    bool done = false;
    // Stays -1 until the run sets an exit code, so a case can tell that none was given.
    int exitCode = -1;
    std::optional<BurnInEndOfRun> run;
};

TEST_F(EndOfRun, ARunEndsWithItsRecordConfigurationAndArchiveOnTheStick)
{
    // Left in the mount folder while no stick is in; the exit step deletes the old folder but
    // keeps the mount folder itself.
    writeFile(SimStorage::STICK_MOUNT + QStringLiteral("/old/left.txt"), "left");
    make();
    exitTick(5, -3);
    EXPECT_EQ(state, BurnInEndOfRun::INSERT_USB);
    EXPECT_FALSE(config.booleanValue(QStringLiteral("fsm.burnIn"), true));
    EXPECT_EQ(config.integerValue(QStringLiteral("encoder.location.tubeRead"), 0), 405);
    EXPECT_EQ(config.integerValue(QStringLiteral("encoder.location.calRead"), 0), -303);
    // configout.xml holds the new configuration at once; both config.xml copies must equal it byte
    // for byte.
    const QByteArray written = readFile(PathRoot::map(QStringLiteral("/root/config/configout.xml")));
    EXPECT_TRUE(written.contains("<encoder.location.tubeRead value=\"405\"/>")) << "written at once";
    EXPECT_EQ(readFile(PathRoot::map(QStringLiteral("/root/config/config.xml"))), written);
    EXPECT_EQ(readFile(PathRoot::map(BurnInFsm::BURN_PATH + QStringLiteral("config.xml"))), written);
    EXPECT_EQ(cycleRecord, (QMap<QString, QString>{{"FinalTubePosition", "400"}, {"FinalLabelPosition", "-300"}}));
    const QByteArray record = "<Unit>\n   <FinalTubePosition value=\"400\"/>\n   <FinalLabelPosition value=\"-300\"/>\n"
                              "   <Cycle1>\n      <HomePos value=\"1950\"/>\n   </Cycle1>\n</Unit>\n";
    // The final positions go above the existing cycle, tube before label, at the record's
    // three-space indent.
    EXPECT_EQ(readFile(PathRoot::map(BurnInFsm::BURN_PATH + SERIAL + QStringLiteral(".xml"))), record);
    EXPECT_TRUE(QFileInfo::exists(stick())) << "the mount folder stays";
    EXPECT_FALSE(QFileInfo::exists(stick(QStringLiteral("old")))) << "what no stick holds is deleted";

    // No stick: the window, once; the stick in: the archive.
    tick();
    // The first of these two ticks enters INSERT_USB and draws the window; the second, with no
    // stick, leaves state and screen as they are.
    tick();
    EXPECT_EQ(state, BurnInEndOfRun::INSERT_USB);
    reference.display_INSERT_USBDRIVE_win();
    reference.update();
    EXPECT_TRUE(shows(reference));
    ASSERT_TRUE(SimStorage::stickIn());
    // With the stick in, the next tick moves to B_TAR; from there tickUntil lets the programs run
    // through the count-down to B_DONE.
    tick();
    EXPECT_EQ(state, BurnInEndOfRun::B_TAR);
    ASSERT_TRUE(tickUntil(BurnInEndOfRun::B_DONE));
    tick();
    EXPECT_FALSE(done) << "waits while the stick is in";
    // The run clears burnIn itself, and the printer setting stays off as configured.
    EXPECT_FALSE(oxel.oxel().burnIn);
    EXPECT_FALSE(prefs.intPrinterEnable);
    reference.close_lcdwin();
    reference.clear();
    reference.display_SYSTEM_CHECK();
    reference.display_GOOD_BURN_win();
    reference.update();
    EXPECT_TRUE(shows(reference));
    // RUN_BUTTON ends the success window even while the stick is still in.
    tick(RUN_BUTTON);
    EXPECT_TRUE(done);
    EXPECT_EQ(exitCode, BurnInEndOfRun::EXIT_DONE);

    // The archive holds the burn-in folder's files by their paths, with their content.
    EXPECT_FALSE(QFileInfo::exists(stick(SERIAL + QStringLiteral("_VJ.tar")))) << "compressed in place";
    QTemporaryDir unpacked;
    QProcess tar;
    tar.start(QStringLiteral("tar"), {QStringLiteral("-xzf"), archive(), QStringLiteral("-C"), unpacked.path()});
    ASSERT_TRUE(tar.waitForFinished(int(PROCESS_BOUND_MS)));
    ASSERT_EQ(tar.exitCode(), 0) << tar.readAllStandardError().toStdString();
    // The members carry the burn folder's mapped path, so they unpack beneath the temporary folder
    // at that same path.
    const QString folder = unpacked.path() + PathRoot::map(BurnInFsm::BURN_PATH);
    // Exactly three files, in name order: the record, the config.xml copied at exit and the
    // 12000-byte binary.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name),
              (QStringList{SERIAL + QStringLiteral(".xml"), QStringLiteral("config.xml"), QStringLiteral("tubecheck_1.raw")}));
    for (const QString& name : QDir(folder).entryList(QDir::Files))
        EXPECT_EQ(readFile(folder + name), readFile(PathRoot::map(BurnInFsm::BURN_PATH) + name)) << name.toStdString();
}

TEST_F(EndOfRun, AFailedArchiveEndsInTheBadBurnWindowAndStaysThere)
{
    QTemporaryDir tools;
    const QString standInTar = tools.path() + QStringLiteral("/tar");
    {
        QFile file(standInTar);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // An archive is left behind, so only the crash tells it failed.
        file.write("#!/bin/sh\n: > \"$2\"\nkill -SEGV $$\n");
        file.close();
        // Without the owner's execute bit the script would not be run as tar.
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    }
    // TAR_MISSING points PATH at a folder that does not exist; TAR_CRASHES puts the script's
    // folder first; the two PATH_TAKEN faults put a non-empty folder where tar's archive or gzip's
    // output would go.
    enum Fault { TAR_MISSING, TAR_CRASHES, ARCHIVE_PATH_TAKEN, COMPRESSED_PATH_TAKEN };
    const struct {
        const char* what;
        Fault fault;
    } cases[] = {
        {"tar is not found", TAR_MISSING},
        {"tar crashes", TAR_CRASHES},
        {"tar cannot write its archive", ARCHIVE_PATH_TAKEN},
        {"gzip cannot write its file", COMPRESSED_PATH_TAKEN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(SimStorage::stickIn());
        // Destroyed at the end of each pass, so PATH is restored before the next case.
        std::optional<ScopedPath> path;
        switch (c.fault) {
        case TAR_MISSING:
            path.emplace(tools.path() + QStringLiteral("/none"));
            break;
        case TAR_CRASHES:
            // The script's folder comes first, so it is found as tar while the rest of the old
            // PATH stays searchable.
            path.emplace(tools.path() + QLatin1Char(':') + QString::fromLocal8Bit(qgetenv("PATH")));
            break;
        case ARCHIVE_PATH_TAKEN:
            QDir().mkpath(stick(SERIAL + QStringLiteral("_VJ.tar/inside")));
            break;
        case COMPRESSED_PATH_TAKEN:
            QDir().mkpath(archive() + QStringLiteral("/inside"));
            break;
        }
        make();
        prevState = 0;
        // A fresh run entered at INSERT_USB with the stick already in; prevState 0 makes this the
        // state's entry tick.
        state = BurnInEndOfRun::INSERT_USB;
        ASSERT_TRUE(tickUntil(BurnInEndOfRun::B_BAD_BURN));
        // Unlike the success window, RUN_BUTTON does not leave B_BAD_BURN: three presses later the
        // state and done are unchanged.
        for (int i = 0; i < 3; ++i)
            tick(RUN_BUTTON);
        EXPECT_EQ(state, BurnInEndOfRun::B_BAD_BURN);
        EXPECT_FALSE(done);
        reference.clear();
        reference.display_SYSTEM_CHECK();
        reference.display_BAD_BURN_win();
        // The program's screen; the board's copy of it is compared in the test of a whole run.
        EXPECT_EQ(std::memcmp(lcd.plane1->getImage(), reference.plane1->getImage(), LcdImage::PIXEL_BYTES), 0);
        run.reset();
        ASSERT_TRUE(SimStorage::stickOut());
    }
}

TEST_F(EndOfRun, ASerialNumberThatCannotNameFilesTakesTheBadBurnPath)
{
    for (const char* serial : {"../A123", "A1/23", ".."}) {
        SCOPED_TRACE(serial);
        // Each of these holds a slash or a parent reference, so no burn folder is formed for it.
        ASSERT_FALSE(BurnInFsm::formBurnPath(QString::fromUtf8(serial)));
        ASSERT_TRUE(SimStorage::stickIn());
        make(QString::fromUtf8(serial));
        exitTick();
        // The exit step goes straight to B_BAD_BURN without asking for the stick.
        EXPECT_EQ(state, BurnInEndOfRun::B_BAD_BURN);
        EXPECT_FALSE(config.booleanValue(QStringLiteral("fsm.burnIn"), true)) << "burn-in mode ends all the same";
        tick();
        EXPECT_EQ(state, BurnInEndOfRun::B_BAD_BURN);
        // Nothing reaches the stick, /mnt or /mnt/storage, and config.xml keeps its old content.
        EXPECT_EQ(QDir(stick()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList()) << "no archive";
        EXPECT_EQ(QDir(PathRoot::map(QStringLiteral("/mnt"))).entryList(QDir::Files), QStringList());
        EXPECT_FALSE(QFileInfo::exists(PathRoot::map(QStringLiteral("/mnt/storage/config.xml"))));
        EXPECT_EQ(readFile(PathRoot::map(QStringLiteral("/root/config/config.xml"))), "<config>old</config>\n");
        run.reset();
        ASSERT_TRUE(SimStorage::stickOut());
    }
}

TEST_F(EndOfRun, WithoutARecordFileOnlyTheConfigurationIsStored)
{
    ASSERT_TRUE(QFile::remove(PathRoot::map(BurnInFsm::BURN_PATH + SERIAL + QStringLiteral(".xml"))));
    writeFile(SimStorage::STICK_MOUNT + QStringLiteral("/left.txt"), "left");
    make();
    exitTick();
    // Without the record the exit step still leaves burn-in mode in the configuration and moves on
    // to INSERT_USB, but config.xml keeps its old content and the stick folder is not cleaned.
    EXPECT_EQ(state, BurnInEndOfRun::INSERT_USB);
    EXPECT_FALSE(config.booleanValue(QStringLiteral("fsm.burnIn"), true));
    EXPECT_FALSE(QFileInfo::exists(PathRoot::map(BurnInFsm::BURN_PATH + SERIAL + QStringLiteral(".xml"))));
    EXPECT_EQ(readFile(PathRoot::map(QStringLiteral("/root/config/config.xml"))), "<config>old</config>\n");
    EXPECT_TRUE(QFileInfo::exists(stick(QStringLiteral("left.txt")))) << "no clean-up either";
}

// Only a record that cannot be read ends the exit step early: one that was read and could not be
// written back keeps its old file, and the configuration and the stick are still seen to.
TEST_F(EndOfRun, ARecordThatCannotBeWrittenBackStillStoresTheConfigurationAndCleansTheStick)
{
    // The note alone is 20000 bytes, so rewriting this record crosses the 8192-byte limit set
    // below and fails.
    const QByteArray record = "<Unit>\n   <Cycle1>\n      <Note value=\"" + QByteArray(20000, '7') +
                              "\"/>\n   </Cycle1>\n</Unit>\n";
    const QString recordFile = PathRoot::map(BurnInFsm::BURN_PATH + SERIAL + QStringLiteral(".xml"));
    writeFile(BurnInFsm::BURN_PATH + SERIAL + QStringLiteral(".xml"), record);
    writeFile(SimStorage::STICK_MOUNT + QStringLiteral("/old/left.txt"), "left");
    make();
    {
        // The record's rewrite passes this; the configuration files stay far below it.
        const FileSizeLimit limit(8192);
        // limit.set confirms the limit took effect; without it the rewrite would succeed and the
        // case would show nothing. The limit ends with the block, before the files are read back.
        ASSERT_TRUE(limit.set);
        exitTick();
    }
    EXPECT_EQ(state, BurnInEndOfRun::INSERT_USB);
    EXPECT_EQ(readFile(recordFile), record);
    const QByteArray written = readFile(PathRoot::map(QStringLiteral("/root/config/configout.xml")));
    EXPECT_TRUE(written.contains("<fsm.burnIn value=\"false\"/>"));
    EXPECT_EQ(readFile(PathRoot::map(QStringLiteral("/root/config/config.xml"))), written);
    EXPECT_EQ(readFile(PathRoot::map(BurnInFsm::BURN_PATH + QStringLiteral("config.xml"))), written);
    EXPECT_FALSE(QFileInfo::exists(stick(QStringLiteral("old")))) << "what no stick holds is deleted";
}

TEST_F(EndOfRun, AConfigurationThatCannotBeCopiedLeavesTheOldCopies)
{
    // configout.xml is a folder now: nothing can be read from it.
    const QString written = PathRoot::map(QStringLiteral("/root/config/configout.xml"));
    ASSERT_TRUE(QFile::remove(written));
    ASSERT_TRUE(QDir().mkpath(written + QStringLiteral("/inside")));
    // The burn folder's copy gets its own content, so keeping it can be told apart from a fresh
    // copy.
    writeFile(BurnInFsm::BURN_PATH + QStringLiteral("config.xml"), "<config>burn</config>\n");
    FaultHandler::Instance()->ignore_faults = true;
    make();
    exitTick();
    EXPECT_EQ(state, BurnInEndOfRun::INSERT_USB);
    EXPECT_EQ(readFile(PathRoot::map(QStringLiteral("/root/config/config.xml"))), "<config>old</config>\n");
    EXPECT_EQ(readFile(PathRoot::map(BurnInFsm::BURN_PATH + QStringLiteral("config.xml"))), "<config>burn</config>\n");
}

TEST_F(EndOfRun, TheSuccessWindowEndsAtOnceWhenTheStickIsAlreadyGone)
{
    make();
    // Set by hand with prevState still 0, so the one tick is B_DONE's entry; with no stick in, it
    // ends the run at once.
    state = BurnInEndOfRun::B_DONE;
    tick();
    EXPECT_TRUE(done);
    EXPECT_EQ(exitCode, BurnInEndOfRun::EXIT_DONE);
    EXPECT_FALSE(oxel.oxel().burnIn);
}

TEST_F(EndOfRun, TheCountDownShowsTheTimeSinceTheReference)
{
    // Within 100 to 109, owns is false only for 100, 107 and 109.
    for (int s = 100; s <= 109; ++s)
        EXPECT_EQ(BurnInEndOfRun::owns(s), s != 100 && s != 107 && s != 109) << s;
    make();
    timeDisplay.setReferenceTime();
    // 6 * 60 + 7 = 367 seconds after the reference, which the window shows as 6 and 7.
    clock.advance(std::chrono::seconds(6 * 60 + 7));
    state = BurnInEndOfRun::B_COUNT_DOWN;
    tick();
    // The second tick is not an entry; no program is running, so nothing ends the count-down.
    tick();
    EXPECT_EQ(state, BurnInEndOfRun::B_COUNT_DOWN) << "left only by a program's end";
    reference.display_time_remaining(6, 7);
    reference.update();
    EXPECT_TRUE(shows(reference));
}

}  // namespace
