// The folder handle of deleting tree walks: what it lists, what it enters and what it deletes.
#include "GuardedDir.h"

#include "MountTable.h"
#include "platform/PathRoot.h"
#include "support/Mounts.h"
#include "support/ScopedRoot.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

// The tree holds a real folder with a subfolder, a file, a hidden file, links to a folder and to a
// file outside, a dangling link and a FIFO. `outside` holds the file that no operation on the tree
// may reach.
class Guarded : public ::testing::Test {
protected:
    void SetUp() override
    {
        tree = root.makeDir(QStringLiteral("/tree"));
        outside = root.makeDir(QStringLiteral("/outside"));
        file(outside + QStringLiteral("/precious.txt"));
        QDir().mkpath(tree + QStringLiteral("/folder/deeper"));
        file(tree + QStringLiteral("/plain.txt"));
        file(tree + QStringLiteral("/.hidden"));
        ASSERT_TRUE(QFile::link(outside, tree + QStringLiteral("/linkedFolder")));
        ASSERT_TRUE(QFile::link(outside + QStringLiteral("/precious.txt"), tree + QStringLiteral("/linkedFile")));
        // The target "/nothing" is never created, so this link is dangling.
        ASSERT_TRUE(QFile::link(tree + QStringLiteral("/nothing"), tree + QStringLiteral("/dangling")));
        ASSERT_EQ(::mkfifo((tree + QStringLiteral("/fifo")).toLocal8Bit().constData(), 0600), 0);
    }
    // A failed ASSERT here ends only this helper, not the test that calls it.
    static void file(const QString& path)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }

    ScopedRoot root;
    QString tree;
    QString outside;
};

// The hidden file, the dangling link and the FIFO are left out. Both live links are listed, but
// neither gets a slash, so neither is reported as a Folder.
TEST_F(Guarded, ListsFoldersFilesAndLiveLinksButNoHiddenOrSpecialEntries)
{
    const std::optional<GuardedDir> dir = GuardedDir::open(tree);
    ASSERT_TRUE(dir);
    QStringList listed;
    for (const GuardedDir::Entry& entry : dir->entries())
        listed.append(entry.name + (entry.kind == GuardedDir::Kind::Folder ? QStringLiteral("/") : QString()));
    // Sorted so that the check does not depend on the order in which entries come back.
    listed.sort();
    EXPECT_EQ(listed, QStringList({QStringLiteral("folder/"), QStringLiteral("linkedFile"),
                                   QStringLiteral("linkedFolder"), QStringLiteral("plain.txt")}));
}

TEST_F(Guarded, NeverEntersALinkOrAMountPoint)
{
    // The mount line names /tree/mounted. The folder is made afterwards with mkpath on the same
    // file system, so only the mount line marks it as a mount point.
    writeMountTable({"/dev/root / ext4 rw 0 0", "/dev/sdc1 /tree/mounted vfat rw 0 0"});
    QDir().mkpath(tree + QStringLiteral("/mounted"));
    const std::optional<GuardedDir> dir = GuardedDir::open(tree);
    ASSERT_TRUE(dir);
    EXPECT_TRUE(dir->subfolder(QStringLiteral("folder")));
    EXPECT_EQ(dir->subfolder(QStringLiteral("folder"))->path(), tree + QStringLiteral("/folder"));
    EXPECT_FALSE(dir->subfolder(QStringLiteral("linkedFolder")));
    EXPECT_FALSE(dir->subfolder(QStringLiteral("mounted")));
    EXPECT_FALSE(dir->subfolder(QStringLiteral("plain.txt")));
    // kindOf reports a link to a folder as Other. For a name that does not exist it returns an
    // empty optional.
    EXPECT_EQ(dir->kindOf(QStringLiteral("linkedFolder")), GuardedDir::Kind::Other);
    EXPECT_EQ(dir->kindOf(QStringLiteral("folder")), GuardedDir::Kind::Folder);
    EXPECT_FALSE(dir->kindOf(QStringLiteral("nothing")));
    // A link to a folder is no folder to open either.
    EXPECT_FALSE(GuardedDir::open(tree + QStringLiteral("/linkedFolder")));
}

// A folder on another file system is never entered, even when the mount table (here the empty
// one under the test's root) does not list it: the host's "/proc" seen from its "/".
TEST_F(Guarded, NeverEntersAFolderOnAnotherDeviceThatNoMountLineNames)
{
    // The test relies on the host's "/" and "/proc" being on different devices, and it fails early
    // if they are not.
    struct stat top {};
    struct stat proc {};
    ASSERT_EQ(::stat("/", &top), 0);
    ASSERT_EQ(::stat("/proc", &proc), 0);
    ASSERT_NE(top.st_dev, proc.st_dev);
    ASSERT_TRUE(MountTable::read().lines.isEmpty());
    const std::optional<GuardedDir> hostRoot = GuardedDir::open(QStringLiteral("/"));
    ASSERT_TRUE(hostRoot);
    // kindOf still calls "proc" a Folder; only subfolder refuses to enter it.
    EXPECT_EQ(hostRoot->kindOf(QStringLiteral("proc")), GuardedDir::Kind::Folder);
    EXPECT_FALSE(hostRoot->subfolder(QStringLiteral("proc")));
}

// removeFile takes the two links and refuses the folder. removeFolder refuses "folder" until its
// subfolder "deeper" is removed through a handle opened on "folder".
TEST_F(Guarded, DeletesALinkItselfAndNeverWhatItPointsAt)
{
    const std::optional<GuardedDir> dir = GuardedDir::open(tree);
    ASSERT_TRUE(dir);
    EXPECT_TRUE(dir->removeFile(QStringLiteral("linkedFolder")));
    EXPECT_TRUE(dir->removeFile(QStringLiteral("linkedFile")));
    EXPECT_FALSE(dir->removeFile(QStringLiteral("folder")));
    EXPECT_FALSE(dir->removeFolder(QStringLiteral("folder")));  // not empty
    EXPECT_TRUE(dir->subfolder(QStringLiteral("folder"))->removeFolder(QStringLiteral("deeper")));
    EXPECT_TRUE(dir->removeFolder(QStringLiteral("folder")));
    // The link is gone, and the file it pointed at is still there.
    EXPECT_FALSE(QFileInfo(tree + QStringLiteral("/linkedFolder")).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/precious.txt")));
    EXPECT_FALSE(QFileInfo::exists(tree + QStringLiteral("/folder")));
}

// A folder opened before something replaces its path stays the one it opened.
TEST_F(Guarded, WorksOnTheOpenedFolderWhenItsPathChangesMeanwhile)
{
    // The tree is renamed and its old path becomes a link to `outside`. The handle keeps working
    // on the renamed folder, so plain.txt is deleted there, and precious.txt, which exists only in
    // `outside`, is not found.
    std::optional<GuardedDir> dir = GuardedDir::open(tree);
    ASSERT_TRUE(dir);
    ASSERT_TRUE(QDir().rename(tree, tree + QStringLiteral("-moved")));
    ASSERT_TRUE(QFile::link(outside, tree));
    EXPECT_TRUE(dir->removeFile(QStringLiteral("plain.txt")));
    EXPECT_FALSE(dir->removeFile(QStringLiteral("precious.txt")));
    EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/precious.txt")));
    EXPECT_FALSE(QFileInfo::exists(tree + QStringLiteral("-moved/plain.txt")));
}

}  // namespace
