// The simulator program sets the scene in the rotor from its commands and lays out the GPIO files.
#include "ifinder/ImageEnvironment.h"
#include "ifinder/RawImage.h"
#include "scene/SceneClasses.h"
#include "support/HangBound.h"
#include "support/LogCapture.h"
#include "support/ScopedRoot.h"
#include "SimulatorStart.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// Sends one command line to the simulator.
void send(QProcess& simulator, const char* line)
{
    simulator.write(line);
    simulator.waitForBytesWritten(HANG_BOUND_MS);
}

// Waits for the file to exist (or not); false only on a hang.
bool waitFor(const QString& path, bool exists)
{
    QElapsedTimer timer;
    timer.start();
    while (QFileInfo::exists(path) != exists) {
        if (timer.elapsed() > HANG_BOUND_MS)
            return false;
        QThread::msleep(10);
    }
    return true;
}

// Waits for the published frame to be the window starting at `row`; false only on a hang.
bool waitForFirstRow(const QString& path, int row)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        ImageEnvironment env;
        if (QFileInfo::exists(path) && RawImage(path, env).getFirstRow() == row)
            return true;
        if (timer.elapsed() > HANG_BOUND_MS)
            return false;
        QThread::msleep(10);
    }
}

}  // namespace

TEST(SimulatorScene, TubeCommandsPublishTheSceneThatTheCameraReads)
{
    LogCapture log(LogLevel::OFF);
    ScopedRoot root;
    QProcess simulator;
    ASSERT_TRUE(startSimulator(simulator, root.path(), {QStringLiteral("--no-motor")}));
    for (const char* file : {"export", "gpio47/value", "gpio48/direction", "gpio53/value", "gpio54/value"})
        EXPECT_TRUE(QFileInfo::exists(root.path() + QStringLiteral("/sys/class/gpio/") + QLatin1String(file))) << file;

    const QString scene = root.path() + QStringLiteral("/sim/scene.raw");
    EXPECT_FALSE(QFileInfo::exists(scene));
    send(simulator, "tube spun_tube --seed 4\n");
    ASSERT_TRUE(waitFor(scene, true));
    // The label view publishes the label window; back at the tube the tube returns whole.
    send(simulator, "view label\n");
    ASSERT_TRUE(waitForFirstRow(scene, 740));
    send(simulator, "view tube\n");
    ASSERT_TRUE(waitForFirstRow(scene, 850));
    ImageEnvironment env;
    const RawImage published(scene, env);
    RawImage expected(2592, 200, 850, 0, env);
    SceneClasses::standard().tube(QStringLiteral("spun_tube"))->render(4, expected);
    EXPECT_EQ(published.getFirstRow(), 850);
    EXPECT_EQ(*published.getPixels(), *expected.getPixels());

    send(simulator, "tube none\nquit\n");
    ASSERT_TRUE(simulator.waitForFinished(HANG_BOUND_MS));
    EXPECT_EQ(simulator.exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(scene));
}
