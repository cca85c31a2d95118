// The path root places instrument paths under the configured root.
#include "platform/PathRoot.h"
#include "support/ScopedRoot.h"

#include <gtest/gtest.h>

TEST(PathRoot, MapsAbsolutePathsUnderTheRoot)
{
    PathRoot::setRoot(QStringLiteral("/tmp/sim/"));
    EXPECT_EQ(PathRoot::map(QStringLiteral("/root/config/config.xml")), QStringLiteral("/tmp/sim/root/config/config.xml"));
    EXPECT_EQ(PathRoot::map(QStringLiteral("/dev/ttyACM0")), QStringLiteral("/tmp/sim/dev/ttyACM0"));
    EXPECT_EQ(PathRoot::map(QStringLiteral("relative/file")), QStringLiteral("relative/file"));
    PathRoot::setRoot(QStringLiteral("/"));
    EXPECT_EQ(PathRoot::map(QStringLiteral("/mnt/storage/")), QStringLiteral("/mnt/storage/"));
}

TEST(PathRoot, FallsBackToTheEnvironment)
{
    qputenv("OXEL_ROOT", "/srv/oxel");
    PathRoot::setRoot(QString());
    EXPECT_EQ(PathRoot::map(QStringLiteral("/tmp/x")), QStringLiteral("/srv/oxel/tmp/x"));
}

TEST(PathRoot, ScopedRootRestoresThePreviousRoot)
{
    PathRoot::setRoot(QStringLiteral("/before"));
    {
        ScopedRoot root;
        EXPECT_EQ(PathRoot::root(), root.path());
        EXPECT_TRUE(QDir(root.makeDir(QStringLiteral("/root/data"))).exists());
    }
    EXPECT_EQ(PathRoot::root(), QStringLiteral("/before"));
}

TEST(PathRoot, TheHostsRootIsKnownByTheDirectoryItResolvesTo)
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
