// The machine singleton's constants and the instance a test installs.
#include "Oxel.h"

#include "machine/FaultHandler.h"
#include "machine/config/Config.h"
#include "support/OxelTestInstance.h"
#include "support/ScopedRoot.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// The config file list is null-terminated, with configout.xml ahead of config.xml.
TEST(OxelConstants, FolderPathsAreBuiltFromTheirRoots)
{
    EXPECT_EQ(Oxel::IMAGE_STORAGE_PATH, QStringLiteral("/root/data/"));
    EXPECT_EQ(Oxel::DATA_STORAGE_PATH, QStringLiteral("/root/data/"));
    EXPECT_EQ(Oxel::CONFIG_PATH, QStringLiteral("/root/config/"));
    EXPECT_EQ(Oxel::LOG_FILE_PATH, Oxel::INTERNAL_USB_PATH);
    ASSERT_NE(Oxel::configFileList, nullptr);
    EXPECT_EQ(Oxel::configFileList[0]->path, Oxel::CONFIG_PATH + QStringLiteral("configout.xml"));
    EXPECT_EQ(Oxel::configFileList[1]->path, Oxel::CONFIG_PATH + QStringLiteral("config.xml"));
    EXPECT_EQ(Oxel::configFileList[2], nullptr);
}

// configout.xml is written under the scoped root, so config.init reads devSpeed 1234. Instance()
// returns the installed machine only inside the block and nothing after it.
TEST(OxelInstance, IsTheInstalledOneWithItsConfigurationWhileItIsInstalled)
{
    ScopedRoot root;
    QFile file(root.makeDir(QStringLiteral("/root/config")) + QStringLiteral("/configout.xml"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<config>\n  <motor.devSpeed value=\"1234\"/>\n</config>\n");
    file.close();
    Config config;
    config.init(Oxel::configFileList);

    EXPECT_EQ(OxelTestInstance::installed(), nullptr);
    {
        OxelTestInstance installed(&config);
        Oxel* oxel = Oxel::Instance();
        ASSERT_NE(oxel, nullptr);
        EXPECT_EQ(oxel, Oxel::Instance());
        EXPECT_EQ(oxel->objectName(), QStringLiteral("Oxel"));
        EXPECT_EQ(oxel->config->integerValue(QStringLiteral("motor.devSpeed"), 0), 1234);
    }
    EXPECT_EQ(OxelTestInstance::installed(), nullptr);
    // This cleanup resets the shared Config file list and the fault handler, so later tests start
    // without this test's state.
    config.clean();
    Config::configFileList = nullptr;
    FaultHandler::Instance()->clear_fault();
}

}  // namespace
