// The simulator program's LCD commands and its picture-on-change option.
#include "support/HangBound.h"
#include "support/ScopedRoot.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QElapsedTimer>
#include <QThread>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

TEST(SimulatorLcd, PrintsAndWritesTheScreenOnCommand)
{
    ScopedRoot root;
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../oxelsimulator");
    ASSERT_TRUE(QFileInfo::exists(program)) << program.toStdString();
    const QString live = root.path() + QStringLiteral("/live.png");
    const QString asked = root.path() + QStringLiteral("/asked.png");
    QProcess simulator;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("OXEL_ROOT"), root.path());
    simulator.setProcessEnvironment(environment);
    simulator.start(program, {QStringLiteral("--no-motor"), QStringLiteral("--lcd-png"), live});
    ASSERT_TRUE(simulator.waitForStarted(HANG_BOUND_MS));
    ASSERT_TRUE(simulator.waitForReadyRead(HANG_BOUND_MS));
    EXPECT_EQ(simulator.readLine().trimmed(), QByteArray("ready"));

    // The live picture is written once the line has been quiet for a moment after start.
    QElapsedTimer waited;
    waited.start();
    while (!QFileInfo::exists(live) && waited.elapsed() < HANG_BOUND_MS)
        QThread::msleep(10);
    ASSERT_TRUE(QFileInfo::exists(live));
    simulator.write(QStringLiteral("lcd\nlcd png %1\nquit\n").arg(asked).toLocal8Bit());
    ASSERT_TRUE(simulator.waitForFinished(HANG_BOUND_MS));
    EXPECT_EQ(simulator.exitCode(), 0);
    const QList<QByteArray> lines = simulator.readAllStandardOutput().split('\n');
    ASSERT_GE(lines.size(), 162);
    EXPECT_EQ(lines[0], QByteArray("LCD mode 0x1  contrast 180  bias 13"));
    for (int row = 1; row <= 160; ++row)
        EXPECT_EQ(lines[row], QByteArray(160, '.')) << row;
    EXPECT_EQ(lines[161], QStringLiteral("lcd png: wrote %1").arg(asked).toLocal8Bit());
    EXPECT_EQ(QImage(asked).size(), QSize(320, 320));
    EXPECT_EQ(QImage(live).size(), QSize(320, 320));
}

}  // namespace
