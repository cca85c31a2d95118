// The platform clocks: the simulated system clock's offset over the machine clock, the simulated
// RTC's checks, the board's RTC device and the readers of the date that follow the clock.
#include "Log.h"
#include "machine/FaultHandler.h"
#include "machine/config/Config.h"
#include "oxeldata/XmlData.h"
#include "platform/Platform.h"
#include "platform/RtcDevLinux.h"
#include "platform/RtcDevSim.h"
#include "platform/SystemClockSim.h"
#include "support/FakeMachineClock.h"
#include "support/LogCapture.h"
#include "support/PlatformClockReset.h"
#include "support/ScopedRoot.h"
#include "support/CalendarTime.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>

using namespace std::chrono_literals;

namespace {

// 2030-06-15 12:34:56 UTC.
constexpr time_t SET_SECONDS = 1907757296;

// The overrides are empty; Record exists only so that the records' clock, now(), can be read.
struct Record : XmlData {
    void initialize() override {}
    void toXML(QDomDocument&, QDomNode&, const QString&) override {}
};

}  // namespace

TEST(SystemClockSim, SettingKeepsAnOffsetOverTheMachineClock)
{
    FakeMachineClock machine;
    const auto machineBefore = machine.wallTime();
    SystemClockSim clock;
    // An unset clock reads exactly the machine's wall time.
    EXPECT_EQ(clock.now(), machineBefore);

    EXPECT_EQ(clock.set(SET_SECONDS), 0);
    EXPECT_EQ(clock.currentSeconds(), SET_SECONDS);
    // Setting the clock changes only its own offset; the machine clock is left as it was.
    EXPECT_EQ(machine.wallTime(), machineBefore);
    // The set clock runs on with the machine clock.
    machine.advance(90s);
    // The offset holds as the machine runs: 90 s later the clock reads SET_SECONDS + 90.
    EXPECT_EQ(clock.currentSeconds(), SET_SECONDS + 90);
    EXPECT_EQ(clock.currentDateTime().toSecsSinceEpoch(), SET_SECONDS + 90);
    // A time before the epoch is kept too.
    EXPECT_EQ(clock.set(-30), 0);
    EXPECT_EQ(clock.currentSeconds(), -30);
}

TEST(RtcDevSim, RefusesWhatTheKernelRefusesAndKeepsItsTime)
{
    RtcDevSim rtc;
    // A fresh device holds no time until a set succeeds.
    EXPECT_FALSE(rtc.time().has_value());
    const struct {
        tm time;
        int error;
    } cases[] = {
        {calendarTime(2024, 4, 30, 23, 59, 59), 0},     {calendarTime(2024, 4, 31, 12, 0, 0), EINVAL},
        {calendarTime(2024, 2, 29, 0, 0, 0), 0},        {calendarTime(2025, 2, 29, 0, 0, 0), EINVAL},
        {calendarTime(2000, 2, 29, 0, 0, 0), 0},        {calendarTime(2100, 2, 29, 0, 0, 0), EINVAL},
        {calendarTime(1970, 1, 1, 0, 0, 0), 0},         {calendarTime(1969, 12, 31, 23, 59, 0), EINVAL},
        {calendarTime(2024, 13, 1, 0, 0, 0), EINVAL},   {calendarTime(2024, 0, 1, 0, 0, 0), EINVAL},
        {calendarTime(2024, 1, 0, 0, 0, 0), EINVAL},    {calendarTime(2024, 1, 1, 24, 0, 0), EINVAL},
        {calendarTime(2024, 1, 1, 0, 60, 0), EINVAL},   {calendarTime(2024, 1, 1, 0, 0, 60), EINVAL},
        {calendarTime(2024, 1, 1, -1, 0, 0), EINVAL},   {calendarTime(2036, 12, 31, 23, 59, 0), 0},
    };
    // held tracks the last time that was accepted. The first case succeeds, so held is set before
    // it is first compared.
    tm held{};
    for (const auto& c : cases) {
        const int error = rtc.setTime(c.time);
        EXPECT_EQ(error, c.error) << c.time.tm_year + 1900 << "-" << c.time.tm_mon + 1 << "-" << c.time.tm_mday << " "
                                  << c.time.tm_hour << ":" << c.time.tm_min << ":" << c.time.tm_sec;
        if (error == 0)
            held = c.time;
        std::optional<tm> kept = rtc.time();
        ASSERT_TRUE(kept.has_value());
        // Both sides are compared as seconds through timegm, so a refused set must leave exactly
        // the previously accepted time.
        EXPECT_EQ(timegm(&*kept), timegm(&held));
    }
}

TEST(RtcDevLinux, ReportsTheDevicesErrors)
{
    ScopedRoot root;
    RtcDevLinux rtc;
    const tm time = calendarTime(2024, 5, 1, 12, 0, 0);
    // Under the scoped root there is no /dev/rtc0 yet, so the set fails with ENOENT.
    EXPECT_EQ(rtc.setTime(time), ENOENT);
    // A node that is no RTC refuses the request.
    QFile node(root.makeDir(QStringLiteral("/dev")) + QStringLiteral("/rtc0"));
    ASSERT_TRUE(node.open(QIODevice::WriteOnly));
    node.close();
    // An empty regular file is not a device, so the RTC request on it fails with ENOTTY, and that
    // error is passed on.
    EXPECT_EQ(rtc.setTime(time), ENOTTY);
}

TEST(PlatformClock, APcRunUsesTheSimulatedClocks)
{
    EXPECT_NE(dynamic_cast<SystemClockSim*>(&Platform::systemClock()), nullptr);
    EXPECT_NE(dynamic_cast<RtcDevSim*>(&Platform::rtc()), nullptr);
    // Each call returns the same clock object, so a time set through one call is seen by the next.
    EXPECT_EQ(&Platform::systemClock(), &Platform::systemClock());
}

// The log's stamps, the configuration's write stamp and the records' clock all read the
// platform clock, so a date set on it is seen by each.
TEST(PlatformClock, DateReadersFollowTheSetClock)
{
    FakeMachineClock machine;
    // Restores the platform clock when the test ends, so the set date does not reach other tests.
    PlatformClockReset reset;
    ScopedRoot root;
    LogCapture log(LogLevel::INFO);
    ASSERT_EQ(Platform::systemClock().set(SET_SECONDS), 0);
    const QDateTime set = QDateTime::fromSecsSinceEpoch(SET_SECONDS);

    Log::Instance()->logFile(LogLevel::INFO, QStringLiteral("stamped"));
    QFile file(log.filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The log stamp is formatted from the set clock, not from the machine clock.
    EXPECT_TRUE(file.readAll().contains(set.toString(QStringLiteral("dd.MM hh:mm:ss.zzz")).toUtf8()));

    Config::configFileList = nullptr;
    Config config;
    config.clean();
    QFile source(root.makeDir(QStringLiteral("/root/config")) + QStringLiteral("/configout.xml"));
    ASSERT_TRUE(source.open(QIODevice::WriteOnly));
    // lastWritten starts as "never", so only the stamp written on change can make it a date.
    source.write("<config>\n  <lastWritten value=\"never\"/>\n  <a value=\"1\"/>\n</config>\n");
    source.close();
    config.init(Config::programSources());
    config.setStringValue(QStringLiteral("a"), QStringLiteral("2"));
    EXPECT_EQ(config.stringValue(QStringLiteral("lastWritten"), QString()),
              set.toString(QStringLiteral("yyyyMMdd hh':'mm':'ss")));
    // Clears the configuration's static state and any raised fault so they do not carry into later
    // tests.
    config.clean();
    Config::dirty = 0;
    Config::configFileList = nullptr;
    FaultHandler::Instance()->clear_fault();

    Record record;
    // The records' clock reads the same set time.
    EXPECT_EQ(record.now().toSecsSinceEpoch(), SET_SECONDS);
}
