// The storage checks: which fault each location raises, when, and what they log.
#include "MountPt.h"
#include "Oxel.h"

#include "machine/FaultHandler.h"
#include "platform/PathRoot.h"
#include "platform/sim/SimFreeSpace.h"
#include "support/FaultLog.h"
#include "support/LogCapture.h"
#include "support/Mounts.h"
#include "support/OxelTestInstance.h"
#include "support/ScopedRoot.h"

#include <QDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

// Keeps only the fault codes from the (code, text) pairs, in logged order, so a case can compare
// its whole fault sequence as a list of numbers.
QList<int> codes(const QList<QPair<int, QString>>& faults)
{
    QList<int> result;
    for (const auto& fault : faults)
        result.append(fault.first);
    return result;
}

// Member order matters: the scoped root is built before the installed instance and destroyed after
// it, so the instance only ever sees the test's paths.
class Storage : public ::testing::Test {
protected:
    void SetUp() override
    {
        clear();
        setUpStorage();
    }
    void TearDown() override { clear(); }
    static void clear()
    {
        FaultHandler::Instance()->ignore_faults = false;
        FaultHandler::Instance()->clear_fault();
    }
    // A figure sets the free space, in kB, reported for a folder. std::nullopt removes the figure,
    // and the host file system's own answer is used instead.
    static void setFree(const char* folder, std::optional<qint64> kb)
    {
        ASSERT_TRUE(SimFreeSpace::set(QLatin1String(folder), kb));
    }

    ScopedRoot root;
    OxelTestInstance instance;
};

// Only 518 stops the instrument; the other four are logged and nothing more.
TEST_F(Storage, EachLocationRaisesItsOwnFaultAndOnly518IsHeld)
{
    // Each case arranges one state and runs checkStorage. `logged` is the ordered list of fault
    // codes it logs, and `held` is the last fault code left in the handler afterwards.
    const struct {
        const char* what;
        std::function<void()> arrange;
        QList<int> logged;
        int held;
    } cases[] = {
        {"all mounted with room", [] {}, {}, 0},
        {"exactly the minimum passes",
         [] {
             // 2800 kB is the minimum, so exactly 2800 passes while 2799 fails. The "low" cases
             // below use 2799.
             setFree("/mnt/storage", 2800);
             setFree("/mnt/usbstick", 2800);
             setFree("/", 2800);
         },
         {}, 0},
        {"no stick", [] { ASSERT_TRUE(SimStorage::stickOut()); }, {517}, 0},
        {"internal storage unmounted", [] { ASSERT_TRUE(SimMountTable::removeMountPoint(QStringLiteral("/mnt/storage"))); }, {516}, 0},
        {"internal storage low", [] { setFree("/mnt/storage", 2799); }, {519}, 0},
        {"stick low", [] { setFree("/mnt/usbstick", 2799); }, {520}, 0},
        {"flash low", [] { setFree("/", 2799); }, {518}, 518},
        {"flash root not mounted", [] { ASSERT_TRUE(SimMountTable::removeMountPoint(QStringLiteral("/"))); }, {518}, 518},
        {"every row runs whatever the earlier gave",
         [] {
             ASSERT_TRUE(SimMountTable::removeMountPoint(QStringLiteral("/mnt/storage")));
             ASSERT_TRUE(SimStorage::stickOut());
             setFree("/", 0);
         },
         {516, 517, 518}, 518},
    };
    // Each case starts from the same state: no fault, fresh storage, the stick in and 100000 kB
    // free everywhere. `arrange` then changes only what the case names.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clear();
        ASSERT_TRUE(SimStorage::setUp());
        ASSERT_TRUE(SimStorage::stickIn());
        for (const char* folder : {"/mnt/storage", "/mnt/usbstick", "/"})
            setFree(folder, 100000);
        c.arrange();
        // The capture is opened after `arrange`, so only lines from checkStorage are counted.
        LogCapture log;
        instance.oxel().checkStorage();
        EXPECT_EQ(codes(loggedFaults(log)), c.logged);
        // Only 518 stays as the last fault code. The other codes are logged, and the held code
        // stays 0.
        EXPECT_EQ(int(FaultHandler::Instance()->get_last_fault_code()), c.held);
    }
}

// Low internal storage and a missing stick together. The internal location is still logged as
// valid along with its figures. The first logged fault's text names the source file, and the
// second is the 517 with the stick's path.
TEST_F(Storage, LogsValidityAndFiguresAndNamesAnInvalidPath)
{
    ASSERT_TRUE(SimStorage::stickIn());
    setFree("/mnt/storage", 2799);
    ASSERT_TRUE(SimStorage::stickOut());
    LogCapture log;
    instance.oxel().checkStorage();
    EXPECT_TRUE(log.contains(QStringLiteral("The storage: /mnt/storage/, is valid.")));
    EXPECT_TRUE(log.contains(QStringLiteral("available_bytes = 2799")));
    EXPECT_TRUE(log.contains(QStringLiteral("path = /mnt/storage/, free/min = 2799/2800 kB")));
    const auto faults = loggedFaults(log);
    ASSERT_EQ(faults.size(), 2);
    EXPECT_TRUE(faults[0].second.contains(QStringLiteral("OxelStorage.cpp"))) << faults[0].second.toStdString();
    EXPECT_EQ(faults[1], qMakePair(517, QStringLiteral("The storage: /mnt/usbstick/, is NOT valid.")));
    EXPECT_FALSE(log.contains(QStringLiteral("The storage: /mnt/usbstick/, is valid.")));
}

// Mounted, but the free-space query has no answer (the folder is gone): 0 kB, and the low fault
// after the location was logged valid.
TEST_F(Storage, AMountWithoutAnAnswerCountsAsFull)
{
    ASSERT_TRUE(SimStorage::stickIn());
    // The mapped folder is removed while its mount-table entry remains. It still counts as
    // mounted, but the free-space query gets no answer.
    ASSERT_TRUE(QDir(PathRoot::map(QStringLiteral("/mnt/usbstick"))).removeRecursively());
    LogCapture log;
    // Arguments, in order: the path, the minimum in kB, the fault for low space, and the fault for
    // a missing mount. Only the low fault (520) is expected here.
    instance.oxel().validateStorage(QStringLiteral("/mnt/usbstick/"), 2800, e_fault(520), e_fault(517));
    EXPECT_TRUE(log.contains(QStringLiteral("The storage: /mnt/usbstick/, is valid.")));
    EXPECT_TRUE(log.contains(QStringLiteral("available_bytes =  :")));
    EXPECT_EQ(codes(loggedFaults(log)), QList<int>{520});
}

// In the mount table, \040 is the escaped space. A path is valid only when it matches a mount
// point with its trailing slash: "/mnt/usb stick/" is valid, the escaped form is not, and neither
// are bare prefixes or an empty path.
TEST_F(Storage, ValidityNeedsTheTrailingSlashOfTheMountPoint)
{
    writeMountTable({"/dev/root / ext4 rw 0 0", "/dev/sda1 /mnt/storage vfat rw 0 0",
                     "/dev/sdb1 /mnt/usb\\040stick/ vfat rw 0 0"});
    const struct {
        const char* path;
        bool valid;
    } cases[] = {
        {"/", true},          {"/mnt/storage/", true},   {"/mnt/storage", false}, {"/mnt/stor/", false},
        {"/mnt/", false},     {"/mnt/usb stick/", true}, {"/mnt/usb\\040stick/", false}, {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MountPt::isValid(QLatin1String(c.path)), c.valid) << c.path;
}

// The lookup works with or without a trailing slash. 99 kB is set for the stick but ignored
// because the stick is not mounted. 3,000,000,000 kB is clamped to 2147483647.
TEST_F(Storage, FreeSpaceIsTheMountedFileSystemsFigure)
{
    setFree("/mnt/storage", 4321);
    setFree("/mnt/usbstick", 99);
    setFree("/", 3000000000LL);
    const struct {
        const char* path;
        long kb;
    } cases[] = {
        {"/mnt/storage/", 4321},
        {"/mnt/storage", 4321},
        // Nothing mounted there, a figure or not.
        {"/mnt/usbstick/", 0},
        {"/mnt/", 0},
        // Past the signed 32-bit range: the largest figure, not 0.
        {"/", 2147483647},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MountPt::freeSpace(QLatin1String(c.path)), c.kb) << c.path;
    // Without a figure, the host's file system under the folder answers.
    setFree("/mnt/storage", std::nullopt);
    EXPECT_GT(MountPt::freeSpace(QStringLiteral("/mnt/storage")), 0);
}

// With no mount table, each of the two calls logs its own 500 with the file's path and answers
// false or 0. The fault is not held, so the last code stays 0.
TEST_F(Storage, AnUnreadableMountTableRaises500AndCountsAsNoMount)
{
    QFile::remove(PathRoot::map(QStringLiteral("/proc/mounts")));
    LogCapture log;
    EXPECT_FALSE(MountPt::isValid(QStringLiteral("/")));
    EXPECT_EQ(MountPt::freeSpace(QStringLiteral("/")), 0);
    const auto faults = loggedFaults(log);
    ASSERT_EQ(faults.size(), 2);
    for (const auto& fault : faults) {
        EXPECT_EQ(fault.first, 500);
        EXPECT_TRUE(fault.second.startsWith(QStringLiteral("Could not open file %1 : ").arg(PathRoot::map(QStringLiteral("/proc/mounts")))))
            << fault.second.toStdString();
    }
    EXPECT_EQ(int(FaultHandler::Instance()->get_last_fault_code()), 0);
}

// The stick counts as present when any mount point starts with "/mnt/usbstick", so "usbstick2" and
// nested paths count. A device field holding that path does not, and a missing table means no
// stick.
TEST_F(Storage, TheStickExistsWhenAMountPointBeginsWithItsPath)
{
    const struct {
        QList<QByteArray> lines;
        bool exists;
    } cases[] = {
        {{"/dev/root / ext4 rw 0 0", "/dev/sdb1 /mnt/usbstick vfat rw 0 0"}, true},
        {{"/dev/sdb1 /mnt/usbstick2 vfat rw 0 0"}, true},
        {{"/dev/sdb1 /mnt/usbstick/inner vfat rw 0 0"}, true},
        {{"/dev/sdb1 /mnt/usb vfat rw 0 0"}, false},
        {{"/dev/root / ext4 rw 0 0", "/dev/sda1 /mnt/storage vfat rw 0 0"}, false},
        {{"/mnt/usbstick/disk.img /mnt/iso iso9660 ro 0 0"}, false},
    };
    for (const auto& c : cases) {
        writeMountTable(c.lines);
        EXPECT_EQ(Oxel::externalUSBExists(), c.exists) << c.lines.first().constData();
    }
    QFile::remove(PathRoot::map(QStringLiteral("/proc/mounts")));
    EXPECT_FALSE(Oxel::externalUSBExists());
}

}  // namespace
