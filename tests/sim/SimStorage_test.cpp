// The simulator's stick and free-space commands, as the program's storage code then sees them.
#include "MountPt.h"
#include "MountTable.h"
#include "Oxel.h"
#include "SimCommands.h"
#include "SimInstrument.h"
#include "SimStorage.h"
#include "platform/PathRoot.h"
#include "support/Mounts.h"
#include "support/ScopedRoot.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

class StickCommands : public ::testing::Test {
protected:
    // setUpStorage runs before each test, ahead of any stick command.
    void SetUp() override { setUpStorage(); }
    void run(const char* line)
    {
        QString error;
        ASSERT_TRUE(SimCommands::execute(instrument, line, &error)) << line;
        EXPECT_TRUE(error.isEmpty()) << line << ": " << error.toStdString();
    }
    // Maps an instrument path under the scratch root before looking for it on the host.
    static bool exists(const QString& instrumentPath) { return QFileInfo::exists(PathRoot::map(instrumentPath)); }

    ScopedRoot root;
    SimInstrument instrument{false};
};

TEST_F(StickCommands, InOutAndPullChangeFolderMountLineAndNode)
{
    const struct {
        const char* command;
        bool folder;
        bool mounted;
        bool node;
    } steps[] = {
        {"stick in", true, true, true},   {"stick in", true, true, true},    {"stick out", false, false, false},
        {"stick out", false, false, false}, {"stick in", true, true, true}, {"stick pull", true, true, false},
    };
    // Each step checks the stick folder, the mount line and the device node after its command.
    // Repeating "in" and "out" shows both are accepted twice with no error, and "pull" removes
    // only the device node while the folder and mount line stay.
    for (const auto& step : steps) {
        run(step.command);
        EXPECT_EQ(exists(SimStorage::STICK_MOUNT), step.folder) << step.command;
        EXPECT_EQ(Oxel::externalUSBExists(), step.mounted) << step.command;
        EXPECT_EQ(exists(SimStorage::STICK_DEVICE), step.node) << step.command;
        EXPECT_TRUE(MountPt::isValid(QStringLiteral("/mnt/storage/"))) << step.command;
    }
    // The pulled stick's line is still in the mount table at this point.
    EXPECT_EQ(mountTableLines().size(), 3);
    // The pulled stick's mount is stale: the program unmounts it, the internal storage stays.
    MountTable::unmountStaleDisks();
    // After stale mounts are unmounted, the external stick no longer shows, while the internal
    // storage and / stay valid.
    EXPECT_FALSE(Oxel::externalUSBExists());
    EXPECT_TRUE(MountPt::isValid(QStringLiteral("/mnt/storage/")));
    EXPECT_TRUE(MountPt::isValid(QStringLiteral("/")));
}

TEST_F(StickCommands, FreeSpaceSetsAndClearsAFigure)
{
    // A fixed figure overrides the real free space; "real" clears it, and the test then expects
    // the scratch filesystem's actual space to be above 2799.
    run("freespace /mnt/storage 2799");
    EXPECT_EQ(MountPt::freeSpace(QStringLiteral("/mnt/storage/")), 2799);
    run("freespace /mnt/storage real");
    EXPECT_GT(MountPt::freeSpace(QStringLiteral("/mnt/storage/")), 2799);
    // Refused lines include a missing argument, an unknown word, a relative path, a negative
    // figure and a non-number; execute still returns true and reports each through the error text.
    for (const char* bad : {"stick", "stick sideways", "freespace", "freespace /mnt/storage", "freespace mnt 10",
                            "freespace /mnt/storage -1", "freespace /mnt/storage lots"}) {
        QString error;
        EXPECT_TRUE(SimCommands::execute(instrument, bad, &error)) << bad;
        EXPECT_FALSE(error.isEmpty()) << bad;
    }
}

}  // namespace
