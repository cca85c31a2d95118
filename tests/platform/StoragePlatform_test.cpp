// The simulated unmount and free-space query: what they change and report under the path root.
#include "platform/FreeSpace.h"
#include "platform/PathRoot.h"
#include "platform/Platform.h"
#include "platform/Unmounter.h"
#include "platform/sim/SimFreeSpace.h"
#include "support/Mounts.h"
#include "support/ScopedRoot.h"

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

TEST(SimUnmount, NeverTouchesTheHostsTable)
{
    const QString previous = PathRoot::root();
    PathRoot::setRoot(QStringLiteral("/"));
    EXPECT_EQ(Platform::unmounter().umount2(QStringLiteral("/"), MNT_FORCE), EPERM);
    PathRoot::setRoot(previous.isEmpty() ? QStringLiteral("/") : previous);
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
