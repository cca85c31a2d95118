// The simulated unmount and free-space query: what they change and report under the path root.
#include "platform/FreeSpace.h"
#include "platform/PathRoot.h"
#include "platform/Platform.h"
#include "platform/Unmounter.h"
#include "platform/UnmounterSim.h"
#include "platform/sim/SimFreeSpace.h"
#include "support/Mounts.h"
#include "support/ScopedRoot.h"

#include <QFile>

#include <sys/mount.h>

#include <cerrno>

#include <gtest/gtest.h>

namespace {

TEST(SimUnmount, RemovesTheLastMountAtThePointAndRefusesWhatIsNotMounted)
{
    ScopedRoot root;
    writeMountTable({"/dev/root / ext4 rw 0 0", "/dev/sdb1 /mnt/usb\\040stick vfat rw 0 0",
                     "/dev/sda1 /mnt/storage vfat rw 0 0", "/dev/sdc1 /mnt/usb\\040stick vfat rw 0 0"});
    Unmounter& unmounter = Platform::unmounter();
    EXPECT_EQ(unmounter.umount2(QStringLiteral("/mnt/usb stick"), MNT_FORCE | UMOUNT_NOFOLLOW), 0);
    EXPECT_EQ(mountTableLines(), QList<QByteArray>({"/dev/root / ext4 rw 0 0", "/dev/sdb1 /mnt/usb\\040stick vfat rw 0 0",
                                                    "/dev/sda1 /mnt/storage vfat rw 0 0"}));
    EXPECT_EQ(unmounter.umount2(QStringLiteral("/mnt/usb stick"), MNT_FORCE), 0);
    EXPECT_EQ(unmounter.umount2(QStringLiteral("/mnt/usb stick"), MNT_FORCE), EINVAL);
    EXPECT_EQ(unmounter.umount2(QStringLiteral("/mnt/storage/"), MNT_FORCE), EINVAL);
    EXPECT_EQ(mountTableLines(), QList<QByteArray>({"/dev/root / ext4 rw 0 0", "/dev/sda1 /mnt/storage vfat rw 0 0"}));
}

// Under a root that resolves to the host's "/", whose table is the kernel's, an unmount is
// refused. The table writer here only records, so a refusal gone wrong writes nothing of the host's.
TEST(SimUnmount, NeverTouchesTheHostsTable)
{
    ScopedRoot root;
    const QString linkToHostRoot = root.path() + QStringLiteral("/host");
    ASSERT_TRUE(QFile::link(QStringLiteral("/"), linkToHostRoot));
    // Each table handed to the writer, its lines joined.
    QList<QByteArray> written;
    UnmounterSim unmounter([&written](const QList<QByteArray>& lines) {
        written.append(lines.join('\n'));
        return true;
    });
    for (const QString& hostRoot : {QStringLiteral("/"), QStringLiteral("/."), QStringLiteral("/tmp/.."), linkToHostRoot}) {
        PathRoot::setRoot(hostRoot);
        // "/" is in every host's table.
        for (const QString& mountPoint : {QStringLiteral("/"), QStringLiteral("/mnt/usbstick")})
            EXPECT_EQ(unmounter.umount2(mountPoint, MNT_FORCE), EPERM) << hostRoot.toStdString() << " " << mountPoint.toStdString();
    }
    PathRoot::setRoot(root.path());
    EXPECT_EQ(written.join("\n--\n").toStdString(), "");
    // Under a root of its own the same unmounter rewrites the table through that writer.
    writeMountTable({"/dev/root / ext4 rw 0 0", "/dev/sda1 /mnt/storage vfat rw 0 0"});
    EXPECT_EQ(unmounter.umount2(QStringLiteral("/mnt/storage"), 0), 0);
    EXPECT_EQ(written.join("\n--\n").toStdString(), "/dev/root / ext4 rw 0 0");
}

TEST(SimFreeSpace, ReportsTheFigureSetForTheFolderElseTheHostsFileSystem)
{
    ScopedRoot root;
    root.makeDir(QStringLiteral("/mnt/storage"));
    FreeSpace& query = Platform::freeSpace();
    const std::optional<qint64> host = query.availableKb(QStringLiteral("/mnt/storage"));
    ASSERT_TRUE(host);
    EXPECT_GT(*host, 0);
    ASSERT_TRUE(SimFreeSpace::set(QStringLiteral("/mnt/storage/"), 2799));
    ASSERT_TRUE(SimFreeSpace::set(QStringLiteral("/"), 0));
    EXPECT_EQ(query.availableKb(QStringLiteral("/mnt/storage")), 2799);
    EXPECT_EQ(query.availableKb(QStringLiteral("/")), 0);
    EXPECT_NE(query.availableKb(QStringLiteral("/mnt")), 0);
    ASSERT_TRUE(SimFreeSpace::set(QStringLiteral("/mnt/storage"), std::nullopt));
    EXPECT_NE(query.availableKb(QStringLiteral("/mnt/storage")), 2799);
    EXPECT_EQ(query.availableKb(QStringLiteral("/")), 0);
    EXPECT_FALSE(query.availableKb(QStringLiteral("/mnt/missing")));
}

}  // namespace
