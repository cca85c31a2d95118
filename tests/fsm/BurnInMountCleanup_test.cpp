// The burn-in's clean-up of the stick's mount point: what it deletes, and what it never touches
// (a mounted stick, an unreadable mount table, link targets, mount points, hidden entries).
#include "fsm/BurnInEndOfRun.h"

#include "support/Mounts.h"
#include "support/ScopedRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

namespace {

// Maps the path under the test root and makes its parent folders; each file holds x unless given
// other content.
void writeFile(const QString& instrumentPath, const QByteArray& content = "x")
{
    const QString path = PathRoot::map(instrumentPath);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// A link whose target is gone still counts, since QFileInfo::exists follows links and is false for
// a dangling one.
bool exists(const QString& instrumentPath)
{
    const QFileInfo info(PathRoot::map(instrumentPath));
    return info.exists() || info.isSymLink();
}

class BurnMountCleanup : public ::testing::Test {
protected:
    // /keep/inside.txt lies outside every folder cleaned here and is the target of the links; each
    // case checks it is unchanged.
    void SetUp() override
    {
        setUpStorage();
        writeFile(QStringLiteral("/keep/inside.txt"), "kept\n");
    }
    void expectKeptUntouched()
    {
        QFile kept(PathRoot::map(QStringLiteral("/keep/inside.txt")));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), QByteArray("kept\n"));
    }
    static void link(const char* target, const char* name)
    {
        // Makes a symbolic link at name pointing to target, both mapped under the root.
        ASSERT_TRUE(QFile::link(PathRoot::map(QLatin1String(target)), PathRoot::map(QLatin1String(name))));
    }

    ScopedRoot root;
};

TEST_F(BurnMountCleanup, TheMountFolderIsEmptiedOnlyWhenNothingIsMountedAndTheTableIsRead)
{
    const struct {
        const char* what;
        std::function<void()> arrange;
        QStringList left;  // the mount folder's entries afterwards, hidden ones included
    } cases[] = {
        {"leftovers are deleted, the folder stays",
         [] {
             writeFile(QStringLiteral("/mnt/usbstick/a/b/c/d.txt"));
             writeFile(QStringLiteral("/mnt/usbstick/e.txt"));
         },
         {}},
        {"hidden entries stay, and the folders holding them",
         [] {
             writeFile(QStringLiteral("/mnt/usbstick/.hidden"));
             // f stays because it still holds .x, while f/shown beside it is deleted.
             writeFile(QStringLiteral("/mnt/usbstick/f/.x"));
             writeFile(QStringLiteral("/mnt/usbstick/f/shown"));
         },
         {".hidden", "f", "f/.x"}},
        {"links are deleted, not followed",
         [] {
             QDir().mkpath(PathRoot::map(QStringLiteral("/mnt/usbstick")));
             link("/keep", "/mnt/usbstick/keep");
             // One link to a folder and one to a file, both pointing outside the mount folder.
             link("/keep/inside.txt", "/mnt/usbstick/inside.txt");
         },
         {}},
        {"a mounted stick is left alone",
         [] {
             ASSERT_TRUE(SimStorage::stickIn());
             writeFile(QStringLiteral("/mnt/usbstick/g.txt"));
         },
         {"g.txt"}},
        {"an unreadable mount table deletes nothing",
         [] {
             writeFile(QStringLiteral("/mnt/usbstick/h.txt"));
             ASSERT_TRUE(QFile::remove(PathRoot::map(QString::fromUtf8(MountTable::PATH))));
         },
         {"h.txt"}},
        {"a pulled stick with a blank in its mount point is unmounted first",
         [] {
             writeFile(QStringLiteral("/mnt/usbstick/my disk/i.txt"));
             // The table writes the blank as \040; the entry must be read as the mount point my
             // disk for the stick to be unmounted and the folder emptied.
             ASSERT_TRUE(SimMountTable::add("/dev/sdc1 /mnt/usbstick/my\\040disk vfat rw 0 0"));
         },
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        BurnInEndOfRun::cleanMountEntries();
        BurnInEndOfRun::cleanMountPoint();
        const QString folder = PathRoot::map(QStringLiteral("/mnt/usbstick"));
        ASSERT_TRUE(QFileInfo(folder).isDir());
        QStringList left;
        // QDir::System is listed too, so a link left dangling would still appear among the
        // entries.
        for (const QString& entry : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            left.append(entry);
            // Linked folders are not entered, so a link target's contents are never counted as
            // left.
            if (QFileInfo(folder + QLatin1Char('/') + entry).isDir() && !QFileInfo(folder + QLatin1Char('/') + entry).isSymLink())
                for (const QString& inner : QDir(folder + QLatin1Char('/') + entry).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
                    left.append(entry + QLatin1Char('/') + inner);
        }
        EXPECT_EQ(left, c.left);
        expectKeptUntouched();
        // Each case starts from an empty mount folder and the simulator's table.
        QDir(folder).removeRecursively();
        SimStorage::stickOut();
        setUpStorage();
    }
}

TEST_F(BurnMountCleanup, DeletingAFolderNeverEntersAMountPointOrFollowsALink)
{
    writeFile(QStringLiteral("/mnt/old/a/b/c.txt"));
    writeFile(QStringLiteral("/mnt/old/usb disk/on-the-stick.txt"));
    ASSERT_TRUE(SimMountTable::add("/dev/sdb1 /mnt/old/usb\\040disk vfat rw 0 0"));
    link("/keep", "/mnt/old/keep");
    // deleteFolder reports true although /mnt/old stays, since it still holds the mount point.
    EXPECT_TRUE(BurnInEndOfRun::deleteFolder(QStringLiteral("/mnt/old")));
    EXPECT_FALSE(exists(QStringLiteral("/mnt/old/a")));
    EXPECT_FALSE(exists(QStringLiteral("/mnt/old/keep")));
    EXPECT_TRUE(exists(QStringLiteral("/mnt/old/usb disk/on-the-stick.txt"))) << "a mount point is kept whole";
    EXPECT_TRUE(exists(QStringLiteral("/mnt/old"))) << "kept, since the mount point is still in it";
    expectKeptUntouched();

    // The folder itself a link: neither it nor its target is touched.
    link("/keep", "/mnt/linked");
    EXPECT_TRUE(BurnInEndOfRun::deleteFolder(QStringLiteral("/mnt/linked")));
    EXPECT_TRUE(exists(QStringLiteral("/mnt/linked")));
    expectKeptUntouched();

    // Three levels deep, innermost first, the given folder last.
    writeFile(QStringLiteral("/tree/x/y/z/file"));
    EXPECT_TRUE(BurnInEndOfRun::deleteFolder(QStringLiteral("/tree/x")));
    EXPECT_FALSE(exists(QStringLiteral("/tree/x")));
    EXPECT_TRUE(exists(QStringLiteral("/tree")));
    // A path that names a parent, or lies in no folder, deletes nothing.
    writeFile(QStringLiteral("/tree/sub/kept"));
    // /tree/sub/.. names /tree through its parent; the call returns true and deletes nothing.
    EXPECT_TRUE(BurnInEndOfRun::deleteFolder(QStringLiteral("/tree/sub/..")));
    EXPECT_TRUE(exists(QStringLiteral("/tree/sub/kept")));
    // A folder that does not exist also reports true.
    EXPECT_TRUE(BurnInEndOfRun::deleteFolder(QStringLiteral("/missing/folder")));
}

}  // namespace
