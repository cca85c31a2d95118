// The support menu under the menu host: the address line, the results upload, the restart and
// the shipping preparation.
#include "LoopbackFtpServer.h"
#include "MenuHostRig.h"

#include "machine/config/Config.h"
#include "machine/DebugPrintCapture.h"
#include "menus/ResultsUpload.h"
#include "menus/SupportMenu.h"
#include "platform/SystemControlSim.h"
#include "support/FakeMachineClock.h"
#include "support/FaultLog.h"
#include "support/SimSystemControl.h"

#include <thread>

namespace {

class SupportMenuTest : public MenuHostTest {
protected:
    void SetUp() override
    {
        MenuHostTest::SetUp();
        ASSERT_TRUE(sim);
    }
    void TearDown() override
    {
        SystemControlSim::setInterfaceAddress(QStringLiteral("eth0"), QString());
        SystemControlSim::setInterfaceAddress(QStringLiteral("zero"), QString());
        MenuHostTest::TearDown();
    }
    void openSupport()
    {
        select(4);
        key(ENTER);
        ASSERT_EQ(currentName(), "SupportMenu");
    }
    static void setAddress(const char* interface, const char* address)
    {
        ASSERT_TRUE(SystemControlSim::setInterfaceAddress(QLatin1String(interface),
                                                          address ? QLatin1String(address) : QString()));
    }
    // The address line's rows.
    int addressInk() { return inkInRows(SupportMenu::ADDRESS_ROW, SupportMenu::ADDRESS_ROW + 13); }

    SimSystemControl sim;
    FakeMachineClock clock;
};

}  // namespace

TEST_F(SupportMenuTest, OpensOnTheFirstRowWithTheAddressOfEth0)
{
    setAddress("eth0", "192.168.10.27");
    setAddress("zero", "10.0.0.2");
    openSupport();
    EXPECT_EQ(host.currentMenu()->selection, 1);
    expectScreen("support_eth0");
}

// eth0's address when it has one, else zero's, else none; asked again on every display.
TEST_F(SupportMenuTest, TheAddressLineFollowsTheInterfacesOnEveryDisplay)
{
    const struct {
        const char* eth0;
        const char* zero;
        const char* printed;
    } cases[] = {
        {"192.168.10.27", "10.0.0.2", "192.168.10.27  <---- IP Address | eth0"},
        {nullptr, "10.0.0.2", "10.0.0.2  <---- IP Address | zero"},
        {"1.2.3.4", nullptr, "1.2.3.4  <---- IP Address | eth0"},
        {nullptr, nullptr, "NO IP ADDRESS FOUND"},
    };
    openSupport();
    for (const auto& c : cases) {
        setAddress("eth0", c.eth0);
        setAddress("zero", c.zero);
        DebugPrintCapture prints;
        key(DOWN);
        EXPECT_TRUE(prints.take().contains(QLatin1String(c.printed))) << c.printed;
        EXPECT_EQ(addressInk() > 0, c.eth0 || c.zero) << c.printed;
    }
    // The same address as the first display draws the same line.
    setAddress("eth0", "192.168.10.27");
    key(UP);
    key(DOWN);
    EXPECT_EQ(host.currentMenu()->selection, 1);
    expectScreen("support_eth0");
}

TEST_F(SupportMenuTest, EachExportRunsTheUploadOnceMoreAndTheMenuStays)
{
    if (!LoopbackFtpServer::available())
        GTEST_SKIP() << "python3-pyftpdlib is not installed (scripts/setup installs it)";
    LoopbackFtpServer server;
    ASSERT_TRUE(server.start());
    // The upload waits on the machine clock for a server that answers in real time.
    clock.onSleep = [](std::chrono::milliseconds slept) { std::this_thread::sleep_for(slept); };
    Config().setStringValue(QLatin1String(ResultsUpload::HOST_KEY), server.host());
    root.makeDir(QStringLiteral("/mnt/storage"));
    QFile results(PathRoot::map(QLatin1String(ResultsUpload::LOCAL_FILE)));
    ASSERT_TRUE(results.open(QIODevice::WriteOnly));
    results.write("<results count=\"1\"/>\n");
    results.close();
    openSupport();
    select(3);
    const QString before = screen();
    const QString uploaded = server.served(QStringLiteral("browsable.xml"));
    for (int run = 0; run < 2; ++run) {
        key(ENTER);
        EXPECT_EQ(currentName(), "SupportMenu");
        EXPECT_EQ(screen(), before);
        QFile arrived(uploaded);
        ASSERT_TRUE(arrived.open(QIODevice::ReadOnly)) << "run " << run;
        EXPECT_EQ(arrived.readAll(), QByteArray("<results count=\"1\"/>\n"));
        arrived.remove();
    }
}

// The restart writes back a configuration change still counting down, waits its two seconds on
// the machine clock and syncs, all before it asks the platform once; refused, it leaves the blank
// restart menu, which only Escape leaves, back to the support menu and its address line.
TEST_F(SupportMenuTest, ARefusedRestartLeavesTheBlankMenuAndEscapeRedrawsTheSupportMenu)
{
    setAddress("eth0", "192.168.10.27");
    openSupport();
    const QString supportScreen = screen();
    Config().setBooleanValue(QStringLiteral("printer.external.enable"), true);
    ASSERT_GT(Config::dirty, 0);
    ASSERT_FALSE(configFile().contains(configLine("printer.external.enable", "true")));
    const int requests = sim->rebootRequests();
    const int syncs = sim->syncs();
    bool written = false;
    bool pending = true;
    long long sleptMs = 0;
    int syncsAtRequest = 0;
    sim->onReboot = [&] {
        written = configFile().contains(configLine("printer.external.enable", "true"));
        pending = Config::dirty > 0;
        sleptMs = clock.sleptMs();
        syncsAtRequest = sim->syncs();
    };
    key(DOWN);
    key(ENTER);
    EXPECT_EQ(sim->rebootRequests(), requests + 1);
    EXPECT_TRUE(written);
    EXPECT_FALSE(pending);
    EXPECT_EQ(sleptMs, 2000);
    EXPECT_EQ(syncsAtRequest, syncs + 1);
    ASSERT_EQ(currentName(), "UpgradeSoftwareMenu");
    EXPECT_EQ(inkInRows(0, 160), 0);
    for (const unsigned k : {UP, DOWN, ENTER}) {
        key(k);
        EXPECT_EQ(currentName(), "UpgradeSoftwareMenu");
        EXPECT_EQ(inkInRows(0, 160), 0);
    }
    EXPECT_EQ(sim->rebootRequests(), requests + 1);
    key(ESC);
    ASSERT_EQ(currentName(), "SupportMenu");
    EXPECT_EQ(host.currentMenu()->selection, 2);
    key(UP);
    EXPECT_EQ(screen(), supportScreen);
}

// Create Support File opens the archive menu; leaving it with Escape redraws the support menu,
// address line included.
TEST_F(SupportMenuTest, TheArchiveOpensFromTheFirstRowAndEscapeRedrawsTheSupportMenu)
{
    setAddress("eth0", "192.168.10.27");
    openSupport();
    const QString supportScreen = screen();
    key(ENTER);
    ASSERT_EQ(currentName(), "SupportFileMenu");
    key(ESC);
    ASSERT_EQ(currentName(), "SupportMenu");
    EXPECT_EQ(host.currentMenu()->selection, 1);
    EXPECT_EQ(screen(), supportScreen);
    EXPECT_GT(addressInk(), 0);
}

// The release goes out once, when the window opens; Up and Down change nothing; Enter and Escape
// close the window.
TEST_F(SupportMenuTest, ShippingPreparationReleasesTheRotorOnce)
{
    int expected = 0;
    for (const unsigned leave : {ENTER, ESC}) {
        actuator.state = OxelActuator::CAPTURED;
        select(7);
        const QString mainScreen = screen();
        key(ENTER);
        ASSERT_EQ(currentName(), "ShippingPrepMenu");
        expectScreen("shipping_prep");
        ++expected;
        EXPECT_EQ(actuatorWords(), QList<int>(expected, 0));
        EXPECT_EQ(actuator.action.load(), int(OxelActuator::RELEASE));
        key(UP);
        key(DOWN);
        EXPECT_EQ(currentName(), "ShippingPrepMenu");
        expectScreen("shipping_prep");
        key(leave);
        EXPECT_EQ(host.currentMenu(), main);
        EXPECT_EQ(screen(), mainScreen);
        EXPECT_EQ(actuatorWords(), QList<int>(expected, 0));
    }
}

// Without an actuator to command the window still opens; the missing device is reported as an
// undefined pointer (only logged) and nothing is sent.
TEST_F(SupportMenuTest, ShippingPreparationWithoutAnActuatorReportsIt)
{
    instance.oxel().actuator = nullptr;
    select(7);
    key(ENTER);
    ASSERT_EQ(currentName(), "ShippingPrepMenu");
    expectScreen("shipping_prep");
    EXPECT_TRUE(actuatorWords().isEmpty());
    const QList<QPair<int, QString>> faults = loggedFaultsBesidesFullQueues(log);
    ASSERT_EQ(faults.size(), 1);
    EXPECT_EQ(faults[0].first, 801);
    EXPECT_TRUE(faults[0].second.contains(QLatin1String("ShippingPrepMenu")));
}
