// The path root places instrument paths under the configured root.
#include "oxeldata/SampleData.h"
#include "platform/PathRoot.h"
#include "support/KeptRoot.h"
#include "support/ScopedRoot.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Each test sets the process's root (and OXEL_ROOT) as it needs; the root and the variable it
// found are put back after it, so the tests that follow in the same program keep theirs.
class PathRootTest : public ::testing::Test {
protected:
    ~PathRootTest() override { saved.restore(); }

private:
    const SavedRoot saved{};
};

}  // namespace

TEST_F(PathRootTest, MapsAbsolutePathsUnderTheRoot)
{
    PathRoot::setRoot(QStringLiteral("/tmp/sim/"));
    EXPECT_EQ(PathRoot::map(QStringLiteral("/root/config/config.xml")), QStringLiteral("/tmp/sim/root/config/config.xml"));
    EXPECT_EQ(PathRoot::map(QStringLiteral("/dev/ttyACM0")), QStringLiteral("/tmp/sim/dev/ttyACM0"));
    EXPECT_EQ(PathRoot::map(QStringLiteral("relative/file")), QStringLiteral("relative/file"));
    PathRoot::setRoot(QStringLiteral("/"));
    EXPECT_EQ(PathRoot::map(QStringLiteral("/mnt/storage/")), QStringLiteral("/mnt/storage/"));
}

// A path means under the root what it means on the board: its ".." names are folded as the
// kernel folds them from "/", where "/.." is "/", so none leads out of the root.
TEST_F(PathRootTest, FoldsDotDotAsAtTheBoardsRootSoNoPathLeavesTheRoot)
{
    ScopedRoot root;
    const QString r = root.path();
    struct Case {
        const char* path;
        QString mapped;
    };
    const Case cases[] = {
        {"/../../../../../../tmp/x/probe", r + QStringLiteral("/tmp/x/probe")},
        {"/..", r + QStringLiteral("/")},
        {"/../", r + QStringLiteral("/")},
        {"/root/data/../../etc/passwd", r + QStringLiteral("/etc/passwd")},
        {"/root/data/../../../../etc", r + QStringLiteral("/etc")},
        {"/a/./b//c", r + QStringLiteral("/a/b/c")},
        {"//a/b/..", r + QStringLiteral("/a/")},
        {"/a/b/.", r + QStringLiteral("/a/b/")},
        {"/mnt/storage/", r + QStringLiteral("/mnt/storage/")},
        {"/", r + QStringLiteral("/")},
        // Names that only begin or end with dots are names.
        {"/.../x", r + QStringLiteral("/.../x")},
        {"/a/..b/c..", r + QStringLiteral("/a/..b/c..")},
        {"relative/../x", QStringLiteral("relative/../x")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PathRoot::map(QLatin1String(c.path)).toStdString(), c.mapped.toStdString()) << c.path;
    // The board's own root leaves the folding to the kernel, which follows links there.
    PathRoot::setRoot(QStringLiteral("/"));
    EXPECT_EQ(PathRoot::map(QStringLiteral("/root/link/../x")), QStringLiteral("/root/link/../x"));
}

// The record files go through the root like every instrument path: one named with ".." is
// written and read under the root, never in the folder beside it.
TEST_F(PathRootTest, ARecordPathWithDotDotIsWrittenAndReadUnderTheRoot)
{
    ScopedRoot scratch;
    const QString root = scratch.path() + QStringLiteral("/instrument");
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/data")));
    // The folder that one ".." too many would reach from the root.
    ASSERT_TRUE(QDir().mkpath(scratch.path() + QStringLiteral("/data")));
    PathRoot::setRoot(root);
    SampleData record{QStringLiteral("/root/data/")};
    record.sampleID = QStringLiteral("S-17");
    ASSERT_TRUE(record.writeXML(QStringLiteral("/../data/sampledata.xml"), QStringLiteral("sampledata")));
    EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("/data/sampledata.xml")));
    EXPECT_FALSE(QFileInfo::exists(scratch.path() + QStringLiteral("/data/sampledata.xml")));
    EXPECT_EQ(record.readRecordFile(QStringLiteral("/data/../../data/sampledata.xml")), XmlData::ReadResult::Read);
    EXPECT_TRUE(XmlData::read_domDocument.toString().contains(QStringLiteral("S-17")));
}

TEST_F(PathRootTest, FallsBackToTheEnvironment)
{
    qputenv("OXEL_ROOT", "/srv/oxel");
    PathRoot::setRoot(QString());
    EXPECT_EQ(PathRoot::map(QStringLiteral("/tmp/x")), QStringLiteral("/srv/oxel/tmp/x"));
}

TEST_F(PathRootTest, ScopedRootRestoresThePreviousRoot)
{
    PathRoot::setRoot(QStringLiteral("/before"));
    {
        ScopedRoot root;
        EXPECT_EQ(PathRoot::root(), root.path());
        EXPECT_TRUE(QDir(root.makeDir(QStringLiteral("/root/data"))).exists());
    }
    EXPECT_EQ(PathRoot::root(), QStringLiteral("/before"));
}

TEST_F(PathRootTest, TheHostsRootIsKnownByTheDirectoryItResolvesTo)
{
    ScopedRoot root;
    ASSERT_TRUE(QFile::link(QStringLiteral("/"), root.path() + QStringLiteral("/host")));
    ASSERT_TRUE(QDir().mkpath(root.path() + QStringLiteral("/a/b")));
    ASSERT_TRUE(QFile::link(root.path() + QStringLiteral("/a/b"), root.path() + QStringLiteral("/deep")));
    struct Case {
        QString root;
        bool host;
    };
    const Case cases[] = {
        {QStringLiteral("/"), true},
        {QStringLiteral("//"), true},
        {QStringLiteral("/."), true},
        {QStringLiteral("/tmp/.."), true},
        {QStringLiteral("/no-such-folder-here/.."), true},
        {root.path() + QStringLiteral("/host"), true},
        {root.path() + QStringLiteral("/host/."), true},
        {root.path(), false},
        {root.path() + QStringLiteral("/a/.."), false},
        // The link's ".." is taken where the link leads (a), not beside the link.
        {root.path() + QStringLiteral("/deep/.."), false},
        {root.path() + QStringLiteral("/not-yet-made"), false},
    };
    for (const Case& c : cases) {
        PathRoot::setRoot(c.root);
        EXPECT_EQ(PathRoot::isHostRoot(), c.host) << c.root.toStdString();
    }
    PathRoot::setRoot(root.path());
}
