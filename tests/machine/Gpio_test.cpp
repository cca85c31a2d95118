// GPIO lines on the sysfs files under the path root: export, level, direction, read and faults.
#include "machine/Gpio.h"

#include "camera/SimGpioTree.h"
#include "machine/FaultHandler.h"
#include "platform/PathRoot.h"
#include "support/FaultLog.h"
#include "support/ScopedRoot.h"

#include <QDir>
#include <QFile>

#include <functional>

#include <gtest/gtest.h>

namespace {

// A path root holding the simulator's GPIO tree; the log captures the faults raised.
class GpioTest : public ::testing::Test {
protected:
    // The members are built before this body runs, so the simulated tree is created under this
    // test's own path root.
    GpioTest() { SimGpioTree::create(); }

    // Maps the real sysfs path into the test's root, which is where the simulated tree lives.
    static QString file(const QString& name) { return PathRoot::map(QStringLiteral("/sys/class/gpio/") + name); }
    static QByteArray content(const QString& name)
    {
        QFile f(file(name));
        // "<missing>" marks a file that could not be opened, so it cannot be mistaken for an empty
        // one.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    static void put(const QString& name, const QByteArray& text)
    {
        QFile f(file(name));
        // An ASSERT in a void helper returns only from the helper; the failure is still recorded
        // against the test.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    QList<int> codes() const
    {
        QList<int> result;
        for (const auto& fault : loggedFaults(log))
            result.append(fault.first);
        return result;
    }

    ScopedRoot root;
    LogCapture log;
};

}  // namespace

TEST_F(GpioTest, InitExportsTheLineThenWritesLevelAndDirection)
{
    Gpio line(QStringLiteral("gpTakeImg"));
    EXPECT_TRUE(line.init(47, Gpio::OUT, Gpio::LOW));
    EXPECT_TRUE(line.isAllocated());
    // The export file receives just the line number, with no newline.
    EXPECT_EQ(content(QStringLiteral("export")), "47");
    EXPECT_EQ(content(QStringLiteral("gpio47/value")), "0");
    // Only the first three characters are compared, so anything after "out", such as a newline,
    // does not matter.
    EXPECT_EQ(content(QStringLiteral("gpio47/direction")).left(3), "out");

    EXPECT_TRUE(line.write(Gpio::HIGH));
    EXPECT_EQ(content(QStringLiteral("gpio47/value")), "1");
    EXPECT_TRUE(line.write(Gpio::LOW));
    EXPECT_EQ(content(QStringLiteral("gpio47/value")), "0");
    EXPECT_TRUE(codes().isEmpty());
}

TEST_F(GpioTest, InitWritesTheLevelBeforeTheDirection)
{
    // With both files missing, the two open failures show the order of the writes.
    QFile::remove(file(QStringLiteral("gpio54/value")));
    QFile::remove(file(QStringLiteral("gpio54/direction")));
    Gpio line(QStringLiteral("gpCamErr"));
    // init still returns true although neither write succeeded; each failed open raises fault 306
    // instead.
    EXPECT_TRUE(line.init(54, Gpio::IN, Gpio::LOW));
    const auto faults = loggedFaults(log);
    ASSERT_EQ(faults.size(), 2);
    EXPECT_EQ(faults[0].first, 306);
    // The detail names the /sys path as the code sees it, not the mapped path under the test root.
    EXPECT_TRUE(faults[0].second.startsWith(QStringLiteral("/sys/class/gpio/gpio54/value, "))) << faults[0].second.toStdString();
    EXPECT_EQ(faults[1].first, 306);
    EXPECT_TRUE(faults[1].second.startsWith(QStringLiteral("/sys/class/gpio/gpio54/direction, ")));
}

TEST_F(GpioTest, ASecondStartExportsTheSameLinesWithoutAFault)
{
    for (int start = 0; start < 2; ++start) {
        Gpio line(QStringLiteral("gpToIdle"));
        line.init(48, Gpio::OUT, Gpio::LOW);
        EXPECT_TRUE(line.isAllocated());
    }
    // The two exports end up one after the other in the file, and exporting a line that is already
    // exported raises no fault.
    EXPECT_EQ(content(QStringLiteral("export")), "4848");
    EXPECT_TRUE(codes().isEmpty());
}

TEST_F(GpioTest, UndefinedDirectionOrLevelRaisesItsFaultAndWritesNothing)
{
    Gpio line(QStringLiteral("gpTakeImg"));
    line.init(47, Gpio::OUT, Gpio::LOW);
    // Emptying both files lets the test see that the refused calls below write nothing.
    put(QStringLiteral("gpio47/direction"), "");
    put(QStringLiteral("gpio47/value"), "");

    // Direction 2 and level 5 are not valid values; each call returns false and raises its own
    // fault (307, 308) before any file is written.
    EXPECT_FALSE(line.setDirection(Gpio::direction(2)));
    EXPECT_FALSE(line.write(Gpio::level(5)));
    EXPECT_EQ(content(QStringLiteral("gpio47/direction")), "");
    EXPECT_EQ(content(QStringLiteral("gpio47/value")), "");
    const auto faults = loggedFaults(log);
    ASSERT_EQ(faults.size(), 2);
    EXPECT_EQ(faults[0].first, 307);
    EXPECT_TRUE(faults[0].second.startsWith(QStringLiteral("Undefined direction: 2, ")));
    EXPECT_TRUE(faults[0].second.contains(QStringLiteral("machine/Gpio.cpp:setDirection")));
    EXPECT_EQ(faults[1].first, 308);
    // The level fault's detail begins with a space.
    EXPECT_TRUE(faults[1].second.startsWith(QStringLiteral(" Undefined setting pin 47 to 5, ")));
}

TEST_F(GpioTest, AWriteTheKernelRefusesAtTheCloseFailsWithItsFault)
{
    // /dev/full takes the text into the stream's buffer and refuses it when the close flushes
    // it, as sysfs refuses a value it does not accept.
    Gpio line(QStringLiteral("gpTakeImg"));
    line.init(47, Gpio::OUT, Gpio::LOW);
    ASSERT_TRUE(codes().isEmpty());
    for (const char* name : {"gpio47/value", "gpio47/direction"}) {
        QFile::remove(file(QLatin1String(name)));
        // The link to /dev/full lets the open succeed, so the only failure is the one reported
        // when the close flushes the buffer.
        ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), file(QLatin1String(name))));
    }
    const struct {
        const char* what;
        std::function<bool()> operation;
        int fault;
        QString detail;
    } cases[] = {
        {"level", [&line] { return line.write(Gpio::HIGH); }, 308, QStringLiteral("pin 47 to HIGH, ")},
        {"direction", [&line] { return line.setDirection(Gpio::IN); }, 307, QStringLiteral("Input pin: 47, ")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Counting the faults before each case separates out the single fault that this case
        // raises.
        const qsizetype before = loggedFaults(log).size();
        EXPECT_FALSE(c.operation());
        const auto faults = loggedFaults(log).mid(before);
        ASSERT_EQ(faults.size(), 1);
        EXPECT_EQ(faults[0].first, c.fault);
        EXPECT_TRUE(faults[0].second.startsWith(c.detail)) << faults[0].second.toStdString();
    }
}

TEST_F(GpioTest, ALineNeverSetUpDoesNothingAndRaisesNothing)
{
    Gpio line(QStringLiteral("gpTakeImg"));
    // A line that init never set up is not allocated: writes and direction changes return false
    // and read returns -1, all without raising a fault.
    EXPECT_FALSE(line.write(Gpio::HIGH));
    EXPECT_FALSE(line.setDirection(Gpio::OUT));
    EXPECT_EQ(line.read(), -1);
    EXPECT_TRUE(codes().isEmpty());
}

TEST_F(GpioTest, AFailedExportLeavesTheLineUnallocatedAndQuiet)
{
    // Removing the whole gpio directory makes the open of the export file fail.
    QDir(PathRoot::map(QStringLiteral("/sys/class/gpio"))).removeRecursively();
    Gpio line(QStringLiteral("gpTakeImg"));
    line.init(47, Gpio::OUT, Gpio::LOW);
    EXPECT_FALSE(line.isAllocated());
    EXPECT_FALSE(line.write(Gpio::HIGH));
    const auto faults = loggedFaults(log);
    ASSERT_EQ(faults.size(), 1);
    EXPECT_EQ(faults[0].first, 306);
    // Only the export fault is raised; the later write on the unallocated line adds none.
    EXPECT_TRUE(faults[0].second.startsWith(QStringLiteral("/sys/class/gpio/export, ")));
}

TEST_F(GpioTest, ReadGivesOneForOneAndZeroForAnyOtherCharacter)
{
    Gpio line(QStringLiteral("gpCamErr"));
    line.init(54, Gpio::IN, Gpio::LOW);
    struct Case { QByteArray text; int expected; };
    // A value starting with "1" reads as 1 and any other first character reads as 0. An empty file
    // reads as -1 and is the only case that raises a fault (309).
    for (const Case& c : {Case{"1\n", 1}, Case{"0\n", 0}, Case{"x", 0}, Case{"", -1}}) {
        put(QStringLiteral("gpio54/value"), c.text);
        EXPECT_EQ(line.read(), c.expected) << c.text.constData();
    }
    const auto faults = loggedFaults(log);
    ASSERT_EQ(faults.size(), 1);
    EXPECT_EQ(faults[0].first, 309);
    EXPECT_TRUE(faults[0].second.startsWith(QStringLiteral("GPIO_OPERATION_FAIL: reading pin 54, ")));
}
