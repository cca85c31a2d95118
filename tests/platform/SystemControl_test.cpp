// Restart, sync and interface addresses: the kernel's query on this host's loopback, and the
// simulated services that never reach the host.
#include "SimCommands.h"
#include "SimInstrument.h"

#include "platform/SystemControlLinux.h"
#include "support/LogCapture.h"
#include "support/ScopedRoot.h"
#include "support/SimSystemControl.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>

// Valid names are one to fifteen ASCII letters or digits; sixteen characters, an empty name, a
// slash, "..", a space, a dot or a non-ASCII letter are all refused.
TEST(SystemControl, InterfaceNamesAreShortLettersAndDigits)
{
    const struct {
        const char* name;
        bool valid;
    } cases[] = {
        {"eth0", true},   {"zero", true},      {"lo", true},         {"abcdefghijklmno", true}, {"AZaz09", true},
        {"", false},      {"abcdefghijklmnop", false}, {"../eth0", false}, {"eth0/x", false},
        {"eth 0", false}, {"eth0.1", false},   {"é", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SystemControl::validInterfaceName(QString::fromUtf8(c.name)), c.valid) << c.name;
}

// The kernel's own query, asked about the loopback interface every Linux host has.
TEST(SystemControl, TheKernelGivesTheLoopbackAddressAndNoneForAMissingInterface)
{
    SystemControlLinux kernel;
    EXPECT_EQ(kernel.interfaceAddress(QStringLiteral("lo")), std::optional<QString>(QStringLiteral("127.0.0.1")));
    EXPECT_EQ(kernel.interfaceAddress(QStringLiteral("nosuchif9")), std::nullopt);
    EXPECT_EQ(kernel.interfaceAddress(QStringLiteral("lo/x")), std::nullopt);
}

TEST(SystemControl, SimulatedAddressesAreSetTakenAwayAndCheckedFirst)
{
    // The root comes first, so the address file that setInterfaceAddress writes lands under this
    // test's root.
    ScopedRoot root;
    SimSystemControl sim;
    ASSERT_TRUE(sim);
    EXPECT_EQ(sim->interfaceAddress(QStringLiteral("eth0")), std::nullopt) << "none by default";
    // setInterfaceAddress is static, yet the instance then reads the address, so both go through
    // the same file under the root.
    ASSERT_TRUE(SystemControlSim::setInterfaceAddress(QStringLiteral("eth0"), QStringLiteral("10.20.30.40")));
    EXPECT_EQ(sim->interfaceAddress(QStringLiteral("eth0")), std::optional<QString>(QStringLiteral("10.20.30.40")));
    EXPECT_EQ(sim->interfaceAddress(QStringLiteral("zero")), std::nullopt);
    const struct {
        const char* name;
        const char* address;
    } refused[] = {
        {"eth0", "10.20.30"}, {"eth0", "10.20.30.256"}, {"eth0", "a.b.c.d"}, {"eth0", "1.2.3.4;reboot"},
        {"eth0", "::1"},      {"../x", "1.2.3.4"},      {"", "1.2.3.4"},
    };
    // Refused are short or out-of-range addresses, letters, trailing text, IPv6, and bad or empty
    // names; after all of them eth0 still has its earlier address, so a refusal changes nothing.
    for (const auto& r : refused)
        EXPECT_FALSE(SystemControlSim::setInterfaceAddress(QLatin1String(r.name), QLatin1String(r.address)))
            << r.name << " " << r.address;
    EXPECT_EQ(sim->interfaceAddress(QStringLiteral("eth0")), std::optional<QString>(QStringLiteral("10.20.30.40")));
    // An empty address removes the interface's address, and the next query gives nullopt.
    ASSERT_TRUE(SystemControlSim::setInterfaceAddress(QStringLiteral("eth0"), QString()));
    EXPECT_EQ(sim->interfaceAddress(QStringLiteral("eth0")), std::nullopt);
}

// A simulated run under a root that resolves to the host's "/" has no simulated network: there
// is no address file, the one thing setInterfaceAddress writes, so nothing of the host's is read
// or written, and the test never hands the writer such a root.
TEST(SystemControl, NoSimulatedAddressUnderTheHostRoot)
{
    ScopedRoot root;
    const QString linkToHostRoot = root.path() + QStringLiteral("/host");
    ASSERT_TRUE(QFile::link(QStringLiteral("/"), linkToHostRoot));
    SimSystemControl sim;
    ASSERT_TRUE(sim);
    for (const QString& hostRoot : {QStringLiteral("/"), QStringLiteral("/."), QStringLiteral("/tmp/.."), linkToHostRoot}) {
        PathRoot::setRoot(hostRoot);
        // Under each spelling of the host root the address file path is empty, so nothing is
        // written or read there.
        EXPECT_EQ(SystemControlSim::addressFile(QStringLiteral("eth0")).toStdString(), "") << hostRoot.toStdString();
        EXPECT_EQ(sim->interfaceAddress(QStringLiteral("eth0")), std::nullopt) << hostRoot.toStdString();
    }
    PathRoot::setRoot(root.path());
    // Under a root of its own, the address file is the root plus /sim/network/ and the interface
    // name.
    EXPECT_EQ(SystemControlSim::addressFile(QStringLiteral("eth0")).toStdString(),
              root.path().toStdString() + "/sim/network/eth0");
}

TEST(SystemControl, SimulatedRestartsAreRecordedLoggedAndAnsweredAsSet)
{
    SimSystemControl sim;
    ASSERT_TRUE(sim);
    // Captures TRACE-level lines, so the restart messages below can be checked.
    LogCapture log{LogLevel::TRACE};
    // The counters are read first and compared by difference, so counts already held by the
    // simulation don't matter.
    const int before = sim->rebootRequests();
    const int syncsBefore = sim->syncs();
    int watched = 0;
    sim->onReboot = [&] { ++watched; };
    // Restarts are refused with EPERM until setRebootAccepted(true), then return 0; both requests
    // are counted and both call onReboot, giving 2, while sync adds one.
    EXPECT_EQ(sim->reboot(), EPERM);
    sim->setRebootAccepted(true);
    EXPECT_EQ(sim->reboot(), 0);
    sim->sync();
    EXPECT_EQ(sim->rebootRequests(), before + 2);
    EXPECT_EQ(watched, 2);
    EXPECT_EQ(sim->syncs(), syncsBefore + 1);
    EXPECT_TRUE(log.contains(QStringLiteral("simulated system restart requested: refused")));
    EXPECT_TRUE(log.contains(QStringLiteral("simulated system restart requested: accepted")));
}

TEST(SystemControl, TheSimulatorCommandSetsAnInterfaceAddress)
{
    ScopedRoot root;
    SimInstrument instrument{true};
    SimSystemControl sim;
    QString error;
    // "ipaddr <name> <address>" sets an address, and "none" in place of the address removes it.
    ASSERT_TRUE(SimCommands::execute(instrument, "ipaddr zero 192.168.7.2", &error));
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(sim->interfaceAddress(QStringLiteral("zero")), std::optional<QString>(QStringLiteral("192.168.7.2")));
    ASSERT_TRUE(SimCommands::execute(instrument, "ipaddr zero none", &error));
    EXPECT_EQ(sim->interfaceAddress(QStringLiteral("zero")), std::nullopt);
    // Each malformed command still makes execute return true, with the refusal carried in error,
    // which is cleared first so an earlier message can't satisfy the check.
    for (const char* bad : {"ipaddr", "ipaddr zero", "ipaddr zero 1.2.3", "ipaddr ../zero 1.2.3.4", "ipaddr a b c"}) {
        error.clear();
        EXPECT_TRUE(SimCommands::execute(instrument, bad, &error)) << bad;
        EXPECT_FALSE(error.isEmpty()) << bad;
    }
}
