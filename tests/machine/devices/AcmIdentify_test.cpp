// Board identification over the simulated boards' pseudo-terminals.
#include "machine/AcmIdentify.h"

#include "boards/SimIoBoard.h"
#include "boards/SimMotorBoard.h"
#include "platform/Platform.h"
#include "support/LogCapture.h"
#include "support/ScopedRoot.h"
#include "support/StderrCapture.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

QString node(const QString& name)
{
    return PathRoot::map(QStringLiteral("/dev/") + name);
}

class AcmIdentifyTest : public ::testing::Test {
protected:
    ScopedRoot root;
    LogCapture log{LogLevel::TRACE};
};

TEST_F(AcmIdentifyTest, FindsEachBoardWhicheverNodeItIsOn)
{
    struct Placement {
        const char* io;
        const char* motor;
    };
    for (const Placement placement : {Placement{"ttyACM0", "ttyACM1"}, Placement{"ttyACM1", "ttyACM0"}}) {
        SCOPED_TRACE(placement.io);
        SimIoBoard io(QStringLiteral("/dev/") + QLatin1String(placement.io));
        SimMotorBoard motor(QStringLiteral("/dev/") + QLatin1String(placement.motor));
        ASSERT_TRUE(io.link().isOpen() && motor.link().isOpen());
        AcmIdentify identify;
        EXPECT_EQ(identify.run(), 1);
        EXPECT_EQ(identify.device(4), node(QLatin1String(placement.io)));
        EXPECT_EQ(identify.device(5), node(QLatin1String(placement.motor)));
        EXPECT_EQ(identify.device(2), QString());
    }
}

TEST_F(AcmIdentifyTest, SkipsASilentBoardAndAMissingOne)
{
    SimIoBoard io(QStringLiteral("/dev/ttyACM1"));
    SimMotorBoard silent(QStringLiteral("/dev/ttyACM0"));
    BoardFaults faults;
    faults.silent = true;
    silent.link().setFaults(faults);
    AcmIdentify identify;
    identify.run();
    EXPECT_EQ(identify.device(4), node(QStringLiteral("ttyACM1")));
    EXPECT_EQ(identify.device(5), QString());
}

TEST_F(AcmIdentifyTest, ProbesInNameOrderSoTheLastOfOneIdWins)
{
    // ttyACM10 sorts before ttyACM2: the board on ttyACM2 answers last and is kept.
    SimIoBoard first(QStringLiteral("/dev/ttyACM10"));
    SimIoBoard second(QStringLiteral("/dev/ttyACM2"));
    AcmIdentify identify;
    identify.run();
    EXPECT_EQ(identify.device(4), node(QStringLiteral("ttyACM2")));
}

TEST_F(AcmIdentifyTest, ANodeThatCannotBeOpenedIsReportedAndNotProbed)
{
    QDir().mkpath(PathRoot::map(QStringLiteral("/dev")));
    // A device link whose board has gone: listed as a system entry, but it cannot be opened.
    ASSERT_TRUE(QFile::link(QStringLiteral("/nonexistent/pts/99"), node(QStringLiteral("ttyACM0"))));
    SimMotorBoard motor(QStringLiteral("/dev/ttyACM1"));
    StderrCapture stderrCapture;
    AcmIdentify identify;
    {
        LogCapture all(LogLevel::ALL);
        identify.run();
    }
    const QByteArray printed = stderrCapture.take();
    EXPECT_TRUE(printed.contains(": FAIL: port NOT connected: " + node(QStringLiteral("ttyACM0")).toUtf8()));
    EXPECT_FALSE(printed.contains(node(QStringLiteral("ttyACM0")).toUtf8() + ": FAIL (")) << "no probe on it";
    EXPECT_EQ(identify.device(5), node(QStringLiteral("ttyACM1")));
    EXPECT_EQ(identify.device(4), QString());
}

TEST_F(AcmIdentifyTest, WithoutAnyNodeNothingIsFound)
{
    QDir().mkpath(PathRoot::map(QStringLiteral("/dev")));
    QFile plain(node(QStringLiteral("ttyACM0")));  // a plain file is no device node
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    AcmIdentify identify;
    EXPECT_EQ(identify.run(), 1);
    EXPECT_EQ(identify.device(4), QString());
    EXPECT_EQ(identify.device(5), QString());
}

// The identification is handed a probe that only records the nodes it would open, so a root
// check gone wrong opens and writes to no device of the host's: under the test's own root it sees
// the node there, under the host's "/" none, and the board found before is forgotten.
TEST_F(AcmIdentifyTest, ASimulatedRunWithoutARootLooksAtNoDeviceOfTheHost)
{
    ASSERT_FALSE(Platform::isBoard());
    QDir().mkpath(PathRoot::map(QStringLiteral("/dev")));
    // Listed as a system entry, as a board's node is.
    ASSERT_TRUE(QFile::link(QStringLiteral("/nonexistent/pts/0"), node(QStringLiteral("ttyACM0"))));
    QStringList probed;
    AcmIdentify identify([&probed](const QString& node) {
        probed.append(node);
        return std::optional<int>(4);
    });
    identify.run();
    ASSERT_EQ(identify.device(4), node(QStringLiteral("ttyACM0")));
    probed.clear();
    PathRoot::setRoot(QStringLiteral("/"));
    EXPECT_EQ(identify.run(), 1);
    PathRoot::setRoot(root.path());
    EXPECT_EQ(probed.join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_EQ(identify.device(4), QString());
    EXPECT_TRUE(log.contains(QStringLiteral("AcmIdentify: no device folder: a simulated run looks for boards only "
                                            "under OXEL_ROOT")));
}

}  // namespace
