// Test entry point: a Qt application on the offscreen platform, under a temporary path root.
#include "platform/PathRoot.h"
#include "Log.h"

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
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
