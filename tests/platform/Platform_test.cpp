// The platform choice: simulated devices unless told otherwise, and never the host's devices.
#include "platform/Platform.h"

#include "machine/I2cBus.h"
#include "platform/I2cDevLinux.h"
#include "platform/I2cDevSim.h"
#include "platform/PathRoot.h"
#include "platform/SpiDevLinux.h"
#include "platform/SpiDevSim.h"
#include "platform/sim/SimCameraDevices.h"
#include "support/LogCapture.h"
#include "support/ScopedRoot.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

// Sets OXEL_PLATFORM for the life of the object, then puts the old value back.
class PlatformVariable {
public:
    // The variable's presence is kept apart from its old value in had, since qgetenv alone reads
    // an unset variable and an empty one the same way.
    explicit PlatformVariable(const QByteArray& value) : had(qEnvironmentVariableIsSet("OXEL_PLATFORM")), old(qgetenv("OXEL_PLATFORM"))
    {
        // A null array unsets OXEL_PLATFORM while an empty but non-null one sets it to "", so
        // QByteArray() and "" are two distinct cases below.
        if (value.isNull())
            qunsetenv("OXEL_PLATFORM");
        else
            qputenv("OXEL_PLATFORM", value);
    }
    // Puts back exactly what the constructor found: the old value if the variable was set, even
    // when that value was empty, otherwise no variable at all.
    ~PlatformVariable()
    {
        if (had)
            qputenv("OXEL_PLATFORM", old);
        else
            qunsetenv("OXEL_PLATFORM");
    }

private:
    bool had;
    QByteArray old;
};

}  // namespace

// Only the exact lower-case text "board" picks the Linux devices; unset, empty, another word and
// "Board" all give the simulated ones, and each device kind is checked both ways so it is never
// both or neither.
TEST(Platform, OnlyOxelPlatformBoardChoosesTheBoardsDevices)
{
    struct Case { QByteArray value; bool board; };
    for (const Case& c : {Case{QByteArray(), false}, Case{"", false}, Case{"pc", false}, Case{"Board", false},
                          Case{"board", true}}) {
        // Made inside the loop, so each case's setting is undone before the next case sets its
        // own.
        PlatformVariable variable(c.value);
        EXPECT_EQ(Platform::isBoard(), c.board) << c.value.constData();
        // Each factory call returns a fresh device that dies at the end of the full expression, so
        // every check builds its own.
        EXPECT_EQ(dynamic_cast<I2cDevLinux*>(Platform::makeI2cDev().get()) != nullptr, c.board);
        EXPECT_EQ(dynamic_cast<SpiDevLinux*>(Platform::makeSpiDev().get()) != nullptr, c.board);
        EXPECT_EQ(dynamic_cast<I2cDevSim*>(Platform::makeI2cDev().get()) != nullptr, !c.board);
        EXPECT_EQ(dynamic_cast<SpiDevSim*>(Platform::makeSpiDev().get()) != nullptr, !c.board);
    }
}

TEST(Platform, ASimulatedRunUnderTheHostRootGetsNoDeviceFilePath)
{
    PlatformVariable variable{QByteArray()};
    const QString previous = PathRoot::root();
    PathRoot::setRoot(QStringLiteral("/"));
    // With the host's "/" as root and no board platform, the device path is empty, while with
    // OXEL_PLATFORM=board the same path comes back unchanged.
    const QString atHostRoot = Platform::devicePath(QStringLiteral("/sys/class/gpio/export"));
    {
        PlatformVariable board("board");
        EXPECT_EQ(Platform::devicePath(QStringLiteral("/sys/class/gpio/export")), QStringLiteral("/sys/class/gpio/export"));
    }
    // The earlier root is restored before ScopedRoot is made, so the last check sees the ordinary
    // mapping under a root of the test's own.
    PathRoot::setRoot(previous);
    EXPECT_TRUE(atHostRoot.isEmpty());
    ScopedRoot root;
    EXPECT_EQ(Platform::devicePath(QStringLiteral("/sys/class/gpio/export")),
              root.path() + QStringLiteral("/sys/class/gpio/export"));
}

// A relative path holding "/" is found from the working directory: the instrument's own on the
// board, a folder of this PC in a simulated run, where it is refused.
TEST(Platform, ARelativeProgramPathIsRunOnlyOnTheBoard)
{
    ScopedRoot root;
    struct Case {
        QString program;
        QString simulated;
        QString board;
    };
    const QString mapped = root.path() + QStringLiteral("/root/util/rtrun.sh");
    // Relative programs, with or without "./" or "../", give an empty path in a simulated run and
    // come back unchanged on the board; only the absolute one is mapped, the same in both.
    const Case cases[] = {
        {QStringLiteral("util/rtrun.sh"), QString(), QStringLiteral("util/rtrun.sh")},
        {QStringLiteral("./rtrun.sh"), QString(), QStringLiteral("./rtrun.sh")},
        {QStringLiteral("../bin/x"), QString(), QStringLiteral("../bin/x")},
        {QStringLiteral("/root/util/rtrun.sh"), mapped, mapped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program.toStdString());
        {
            // The capture and the unset variable end with this block, so the refusal log is
            // checked only for the simulated call and the board variable below starts clean.
            LogCapture log;
            PlatformVariable variable{QByteArray()};
            EXPECT_EQ(Platform::programPath(c.program), c.simulated);
            // A refusal is logged exactly when the simulated result is empty, so the absolute
            // program must log nothing.
            EXPECT_EQ(log.contains(QStringLiteral("Program %1 refused").arg(c.program)), c.simulated.isEmpty());
        }
        PlatformVariable board("board");
        EXPECT_EQ(Platform::programPath(c.program), c.board);
    }
}

TEST(Platform, ARootThatResolvesToTheHostsOwnGetsNoDeviceFileOrKeyboard)
{
    PlatformVariable variable{QByteArray()};
    ScopedRoot root;
    // A link to "/" makes a root whose text differs from "/" but which resolves to the host's own
    // root.
    ASSERT_TRUE(QFile::link(QStringLiteral("/"), root.path() + QStringLiteral("/host")));
    for (const QString& hostRoot : {QStringLiteral("/."), QStringLiteral("/tmp/.."), root.path() + QStringLiteral("/host")}) {
        PathRoot::setRoot(hostRoot);
        QStringList paths;
        for (const char* path : {"/dev", "/dev/ttyS2", "/sys/class/gpio/export"})
            paths.append(Platform::devicePath(QLatin1String(path)));
        // Every device path, even the folder "/dev", is empty under each spelling of the host
        // root, and so is the keyboard FIFO.
        EXPECT_EQ(paths, (QStringList{QString(), QString(), QString()})) << hostRoot.toStdString();
        EXPECT_EQ(Platform::keyboardFifo(), QString()) << hostRoot.toStdString();
    }
    // The same text of a root that is no host's root maps.
    PathRoot::setRoot(root.path() + QStringLiteral("/x/.."));
    // The folder x is never made, yet the root's text is used as given: "/x/.." stays in the
    // mapped path unfolded.
    EXPECT_EQ(Platform::devicePath(QStringLiteral("/dev/ttyS2")), root.path() + QStringLiteral("/x/../dev/ttyS2"));
    EXPECT_EQ(Platform::keyboardFifo(), root.path() + QStringLiteral("/x/../sim/keyboard"));
    PathRoot::setRoot(root.path());
}

TEST(Platform, WithOxelRootUnsetASimulatedRunHasNoDeviceFolderOrPort)
{
    PlatformVariable variable{QByteArray()};
    const QString previous = PathRoot::root();
    const bool hadRoot = qEnvironmentVariableIsSet("OXEL_ROOT");
    const QByteArray oldRoot = qgetenv("OXEL_ROOT");
    // With OXEL_ROOT unset and the root cleared, a simulated run has no root to place devices
    // under, so every device path is empty.
    qunsetenv("OXEL_ROOT");
    PathRoot::setRoot(QString());  // read from the environment again
    QStringList paths;
    for (const char* path : {"/dev", "/dev/ttyS2", "/dev/ttyACM0"})
        paths.append(Platform::devicePath(QLatin1String(path)));
    if (hadRoot)
        qputenv("OXEL_ROOT", oldRoot);
    // setRoot with an empty string rereads the environment, so an empty earlier root is put back
    // as "/" instead.
    PathRoot::setRoot(previous.isEmpty() ? QStringLiteral("/") : previous);
    EXPECT_EQ(paths, (QStringList{QString(), QString(), QString()}));
}

TEST(Platform, TheProgramsBusInAPcRunIsTheSimulatedOneWithTheSensor)
{
    PlatformVariable variable{QByteArray()};
    ScopedRoot root;
    I2cBus bus(QStringLiteral("i2c0"));
    bus.setDevice(QStringLiteral("/dev/i2c-0"));
    ASSERT_TRUE(bus.init());
    // With OXEL_PLATFORM unset the bus gets the simulated device, which answers this register read
    // with 0x1801 and creates no device file under the root.
    EXPECT_EQ(bus.register_read16(0x5D, 0x00), 0x1801);
    EXPECT_FALSE(QFile::exists(root.path() + QStringLiteral("/dev/i2c-0")));
    EXPECT_GE(SimCameraDevices::instance().bus.selections, 1);
}

TEST(Platform, TheBoardsDevicesReportFailuresAsCheckedResults)
{
    // A plain file under the test's root stands where the device node would be: it opens, and
    // every device request on it fails cleanly.
    ScopedRoot root;
    // Opening these paths write-only creates empty regular files where the nodes would be.
    root.makeDir(QStringLiteral("/dev"));
    for (const char* node : {"/dev/i2c-0", "/dev/spidev0.1"}) {
        QFile file(PathRoot::map(QLatin1String(node)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // The Linux device is handed in explicitly, so it is used whatever OXEL_PLATFORM holds; init
    // succeeds because the file opens, and each register request returns -1.
    I2cBus bus(QStringLiteral("i2c0"), std::make_unique<I2cDevLinux>());
    bus.setDevice(QStringLiteral("/dev/i2c-0"));
    EXPECT_TRUE(bus.init());
    EXPECT_EQ(bus.register_read16(0x5D, 0x00), -1);
    EXPECT_EQ(bus.register_write16(0x5D, 0x09, 1), -1);

    SpiDevLinux spi;
    // Before open, configure fails with EBADF; after opening a regular file it fails with ENOTTY,
    // the error an ioctl on a non-device gives.
    EXPECT_FALSE(spi.configure(SpiDev::Setting::Mode, 2));
    EXPECT_EQ(spi.lastError(), EBADF);
    ASSERT_TRUE(spi.open(QStringLiteral("/dev/spidev0.1")));
    EXPECT_FALSE(spi.configure(SpiDev::Setting::Mode, 2));
    EXPECT_EQ(spi.lastError(), ENOTTY);
    EXPECT_TRUE(spi.close());
    EXPECT_FALSE(spi.isOpen());

    // /dev/i2c-7 is never made, so open fails and a read on the unopened device gives no value.
    I2cDevLinux missing;
    EXPECT_FALSE(missing.open(QStringLiteral("/dev/i2c-7")));
    EXPECT_FALSE(missing.readWordData(0).has_value());
}
