// The simulator program's LCD commands and its picture-on-change option.
#include "support/HangBound.h"
#include "support/ScopedRoot.h"
#include "SimulatorStart.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QElapsedTimer>
#include <QThread>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <fcntl.h>

namespace {

TEST(SimulatorLcd, PrintsAndWritesTheScreenOnCommand)
{
    ScopedRoot root;
    ASSERT_TRUE(QFileInfo::exists(simulatorPath())) << simulatorPath().toStdString();
    const QString live = root.path() + QStringLiteral("/live.png");
    const QString asked = root.path() + QStringLiteral("/asked.png");
    QProcess simulator;
    ASSERT_TRUE(startSimulator(simulator, root.path(), {QStringLiteral("--no-motor"), QStringLiteral("--lcd-png"), live}));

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

// The simulator's own descriptors, its boards' links among them, are never a picture's file:
// "lcd png" refuses each number above the streams that it did not inherit.
TEST(SimulatorLcd, APictureToADescriptorTheSimulatorOpenedItselfIsRefused)
{
    ScopedRoot root;
    QProcess simulator;
    ASSERT_TRUE(startSimulator(simulator, root.path(), {QStringLiteral("--no-motor")}));
    QByteArray commands;
    QList<int> numbers;
    for (int number = 3; number < 64; ++number) {
        // A descriptor this test would hand down is the simulator's by inheritance, not its own.
        const int flags = ::fcntl(number, F_GETFD);
        if (flags >= 0 && !(flags & FD_CLOEXEC))
            continue;
        numbers.append(number);
        commands += "lcd png /dev/fd/" + QByteArray::number(number) + '\n';
    }
    simulator.write(commands + "quit\n");
    ASSERT_TRUE(simulator.waitForFinished(HANG_BOUND_MS));
    EXPECT_EQ(simulator.exitCode(), 0);
    EXPECT_EQ(simulator.readAllStandardOutput(), QByteArray());
    QList<QByteArray> lines;
    for (const QByteArray& line : simulator.readAllStandardError().split('\n'))
        if (line.startsWith("lcd png"))
            lines.append(line);
    ASSERT_EQ(lines.size(), numbers.size());
    int own = 0;
    for (qsizetype i = 0; i < numbers.size(); ++i) {
        const QByteArray start = "lcd png: cannot write /dev/fd/" + QByteArray::number(numbers[i]) + ": names a descriptor ";
        EXPECT_TRUE(lines[i].startsWith(start)) << lines[i].toStdString();
        const QByteArray reason = lines[i].mid(start.size());
        EXPECT_TRUE(reason == "this program opened itself" || reason == "that is not open"
                    || reason == "that is not open for writing")
            << lines[i].toStdString();
        own += reason == "this program opened itself";
    }
    // The I/O board's link, the motion chip's line and the stop signals' descriptor at least.
    EXPECT_GE(own, 3);
}

}  // namespace
