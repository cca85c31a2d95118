// The simulator's root: asked for when unset, refused when it is the host's own "/", else made.
#include "SimRoot.h"

#include "support/ScopedRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Only the decision runs here, never the simulator, whose boards would replace <root>/dev/ttyACM0
// and 1: a refusal gone wrong would at most make a folder that every one of these roots already is.
TEST(SimRoot, RefusesAnUnsetRootAndEveryRootThatIsTheHostsOwn)
{
    ScopedRoot scratch;
    const QString linkToHostRoot = scratch.path() + QStringLiteral("/host");
    ASSERT_TRUE(QFile::link(QStringLiteral("/"), linkToHostRoot));
    EXPECT_EQ(SimRoot::make(QString()).toStdString(), "set OXEL_ROOT to the simulated instrument's root directory");
    for (const QString& root : {QStringLiteral("/"), QStringLiteral("//"), QStringLiteral("/."), QStringLiteral("/tmp/.."),
                                QStringLiteral("/./dev/.."), linkToHostRoot, linkToHostRoot + QStringLiteral("/.")}) {
        EXPECT_EQ(SimRoot::make(root).toStdString(),
                  "OXEL_ROOT " + root.toStdString() + " is the host's root directory /; set it to a directory of its own");
    }
}

TEST(SimRoot, MakesARootOfItsOwnOrSaysItCannot)
{
    ScopedRoot scratch;
    const QString fresh = scratch.path() + QStringLiteral("/sim/root");
    EXPECT_EQ(SimRoot::make(fresh).toStdString(), "");
    EXPECT_TRUE(QFileInfo(fresh).isDir());
    // ".." beside a folder of its own is that folder's parent, not the host's "/".
    EXPECT_EQ(SimRoot::make(fresh + QStringLiteral("/..")).toStdString(), "");
    const QString file = scratch.path() + QStringLiteral("/file");
    ASSERT_TRUE(QFile(file).open(QIODevice::WriteOnly));
    EXPECT_EQ(SimRoot::make(file + QStringLiteral("/root")).toStdString(),
              "cannot make the root directory " + file.toStdString() + "/root");
}

}  // namespace
