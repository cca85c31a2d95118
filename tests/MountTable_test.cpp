// The one reader of the kernel's mount table: its fields, its escapes and the clean-up of the
// mounts of pulled USB disks.
#include "MountTable.h"

#include "platform/PathRoot.h"
#include "support/Mounts.h"
#include "support/ScopedRoot.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Each case is a raw table line with the device and mount point parseLine must give. An escape is
// a backslash with three octal digits, so \040 becomes the space in "/mnt/usb stick" and the UTF-8
// bytes \303\251 come out as é.
TEST(MountTableLine, TakesTheFirstTwoFieldsAtSingleBlanksWithTheirEscapesDecoded)
{
    // In the doubled-backslash case, the first backslash has no digits after it, so it stays and
    // the second one starts the escape. A tab is not a separator, so it stays inside the device
    // field and the third field is read as the mount point.
    const struct {
        QByteArray line;
        QString device;
        QString mountPoint;
    } cases[] = {
        {"/dev/sdb1 /mnt/usbstick vfat rw,relatime 0 0", "/dev/sdb1", "/mnt/usbstick"},
        {"/dev/sdb1 /mnt/usb\\040stick vfat rw 0 0", "/dev/sdb1", "/mnt/usb stick"},
        {"a\\134b /x\\011y\\012z ext4 rw 0 0", "a\\b", "/x\ty\nz"},
        {"/dev/sdb1 /mnt/\\303\\251t\\303\\251 vfat rw 0 0", "/dev/sdb1", QStringLiteral("/mnt/\u00e9t\u00e9")},
        // Not three octal digits: left as written.
        {"/dev/sdb1 /mnt/a\\04 vfat", "/dev/sdb1", "/mnt/a\\04"},
        {"/dev/sdb1 /mnt/a\\089 vfat", "/dev/sdb1", "/mnt/a\\089"},
        {"/dev/sdb1 /mnt/a\\181 vfat", "/dev/sdb1", "/mnt/a\\181"},
        {"/dev/sdb1 /mnt/a\\\\040 vfat", "/dev/sdb1", "/mnt/a\\ "},
        // Exactly the second field: two blanks make it empty.
        {"/dev/sdb1  /mnt/usbstick vfat", "/dev/sdb1", ""},
        {"/dev/sdb1\t/mnt/usbstick vfat", "/dev/sdb1\t/mnt/usbstick", "vfat"},
        {"/dev/sdb1", "/dev/sdb1", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        const MountTable::Entry entry = MountTable::parseLine(c.line);
        // The raw line goes into the failure message so that a failure names its case.
        EXPECT_EQ(entry.device, c.device) << c.line.constData();
        EXPECT_EQ(entry.mountPoint, c.mountPoint) << c.line.constData();
    }
}

// Tests run against a ScopedRoot. makeNode makes /dev under it and creates an empty file at the
// mapped device path, so that device path exists under the root.
class MountTableOnRoot : public ::testing::Test {
protected:
    void makeNode(const char* device)
    {
        root.makeDir(QStringLiteral("/dev"));
        QFile node(PathRoot::map(QLatin1String(device)));
        ASSERT_TRUE(node.open(QIODevice::WriteOnly));
    }

    ScopedRoot root;
};

// hasMountPoint needs the whole decoded field to match, while hasMountPointStartingWith takes a
// prefix of it. So "/mnt/usb stick" is only a prefix here, and the still-escaped "/mnt/usb\040"
// matches no field.
TEST_F(MountTableOnRoot, MountPointQuestionsCompareTheDecodedSecondField)
{
    writeMountTable({"/dev/root / ext4 rw 0 0", "/dev/sdb1 /mnt/usb\\040stick2 vfat rw 0 0",
                     "/mnt/usbstick/disk.img /mnt/iso iso9660 ro 0 0"});
    const MountTable::Table table = MountTable::read();
    ASSERT_TRUE(table.opened);
    EXPECT_FALSE(table.readError);
    EXPECT_TRUE(MountTable::hasMountPoint(table, QStringLiteral("/")));
    EXPECT_TRUE(MountTable::hasMountPoint(table, QStringLiteral("/mnt/usb stick2")));
    EXPECT_FALSE(MountTable::hasMountPoint(table, QStringLiteral("/mnt/usb stick")));
    EXPECT_TRUE(MountTable::hasMountPointStartingWith(table, QStringLiteral("/mnt/usb stick")));
    // A device field that names the path is no mount there.
    EXPECT_FALSE(MountTable::hasMountPointStartingWith(table, QStringLiteral("/mnt/usbstick")));
    EXPECT_FALSE(MountTable::hasMountPointStartingWith(table, QStringLiteral("/mnt/usb\\040")));
}

TEST_F(MountTableOnRoot, AMissingTableIsNotOpened)
{
    // Nothing is written under the root, so read reports the table as not opened and with no
    // lines.
    const MountTable::Table table = MountTable::read();
    EXPECT_FALSE(table.opened);
    EXPECT_TRUE(table.lines.isEmpty());
}

// A "/dev/sd" mount whose device node is gone is unmounted; every other line stays.
TEST_F(MountTableOnRoot, UnmountsOnlyTheMountsOfDisksWhoseNodeIsGone)
{
    makeNode("/dev/sda1");
    // These lines survive. sda1 has a node. The card device and tmpfs do not have /dev/sd in the
    // device field, since tmpfs only mounts there. The indented line's leading blank makes its
    // device field empty.
    const QList<QByteArray> kept = {
        "/dev/root / ext4 rw 0 0",
        "/dev/sda1 /mnt/storage vfat rw 0 0",
        "/dev/mmcblk0p1 /mnt/card vfat rw 0 0",
        "tmpfs /dev/sdx tmpfs rw 0 0",
        " /dev/sdd1 /mnt/indented vfat rw 0 0",
    };
    writeMountTable({kept[0], kept[1], "/dev/sdb1 /mnt/usb\\040stick vfat rw 0 0", kept[2], kept[3],
                     "/dev/sdc1 /mnt/other vfat rw 0 0", kept[4]});
    // The sdb1 and sdc1 lines have no node under the root, so only they are removed. The rest must
    // come back in their original order.
    MountTable::unmountStaleDisks();
    EXPECT_EQ(mountTableLines(), kept);
}

}  // namespace
