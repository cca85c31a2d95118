// Test entry point: a Qt application on the offscreen platform, under a temporary path root.
#include "platform/PathRoot.h"
#include "Log.h"
#include "support/KeptRoot.h"
#include "support/OxelTestInstance.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    dprintfInit();
    QTemporaryDir root;
    qputenv("OXEL_ROOT", root.path().toUtf8());
    PathRoot::setRoot(root.path());
    QApplication app(argc, argv);
    // Code that asks for the singleton where no test installed one meets an empty instance, so
    // no test starts the whole instrument by accident; StartedOxel builds the real one.
    OxelTestInstance unstarted;
    ::testing::InitGoogleTest(&argc, argv);
    // After the result printer, so that its end of each test comes after this check.
    ::testing::UnitTest::GetInstance()->listeners().Append(new KeptRoot);
    return RUN_ALL_TESTS();
}
