// Temperature queries, limits and alarms against the simulated boards, in test seconds.
#include "machine/OxelTempSense.h"

#include "machine/devices/DeviceFixture.h"
#include "machine/link/LinkFixture.h"

#include "SimInstrument.h"
#include "machine/FaultHandler.h"
#include "support/FaultLog.h"
#include "support/LogCapture.h"
#include "support/ScopedRoot.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

// Whether `detail` is `text` followed at once by a source location ("line:path:function").
bool followedByLocation(const QString& detail, const QString& text)
{
    // The text must be followed at once by a digit, the start of the location's line number, and
    // the detail must hold at least two colons. For example, the text followed by 42:a.cpp:f
    // passes.
    return detail.startsWith(text) && detail.size() > text.size() && detail[text.size()].isDigit()
           && detail.count(QLatin1Char(':')) >= 2;
}

// The sensing proxy on the program's links to both simulated boards, with a clock of its own.
class TempSenseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FaultHandler::Instance()->clear_fault();
        // A fatal assertion in SetUp skips the test body when either link failed to connect.
        ASSERT_TRUE(ioLink.connected && motorLink.connected);
        sense.links = {ioLink.link.get(), motorLink.link.get()};
        // The proxy reads its time from `now`, so tests move time forward by adding to it instead
        // of sleeping.
        sense.secondsNow = [this] { return now.load(); };
        // A direct connection runs the counter in whichever thread emits temp_update, which is why
        // updates is atomic and is polled through waitUntil.
        QObject::connect(&sense, &OxelTempSense::temp_update, &sense, [this] { ++updates; }, Qt::DirectConnection);
        sense.init();
    }
    // The fault state is shared between tests, so it is cleared after each test as well as before.
    void TearDown() override { FaultHandler::Instance()->clear_fault(); }
    // Advances the clock by `seconds`, runs the slice and waits for `replies` temperature replies.
    bool sliceAfter(int seconds, int replies)
    {
        const int before = updates.load();
        now += seconds;
        sense.slice_1Hz();
        // Counting from the value taken before the slice ignores replies that arrived earlier. The
        // result is false if the replies do not come in time.
        return waitUntil([&] { return updates.load() >= before + replies; });
    }
    // The faults logged since the index `from` of the fault log, as (code, more info).
    QList<QPair<int, QString>> faultsFrom(qsizetype from) const { return loggedFaults(log).mid(from); }

    ScopedRoot root;
    LogCapture log{LogLevel::TRACE};
    SimInstrument sim;
    std::atomic<int64_t> now{5000};
    std::atomic<int> updates{0};
    OxelTempSense sense{QStringLiteral("temp")};
    // By declaration order the links are built after sim and sense and are destroyed before them.
    ProgramLink ioLink{QStringLiteral("sio"), QStringLiteral("/dev/ttyACM0"), 4};
    ProgramLink motorLink{QStringLiteral("motor"), QStringLiteral("/dev/ttyACM1"), 5};
};

TEST_F(TempSenseTest, TheIoBoardsReadingsAreCheckedAgainstTheLimits)
{
    // Per the table, a reading above 113 in either place raises 601, and an exhaust above 200
    // raises 419 in its place. A reading below 59 in either place adds 602. A reading of exactly
    // 1024 in either place suppresses every check, while 1030 does not.
    const struct {
        uint16_t intake;
        uint16_t exhaust;
        std::vector<int> faults;
    } cases[] = {
        {113, 113, {}},        {114, 80, {601}},  {80, 114, {601}},     {70, 250, {419}},
        {120, 1030, {419}},    {70, 200, {601}},  {70, 201, {419}},     {1024, 300, {}},
        {20, 1024, {}},        {58, 70, {602}},   {70, 58, {602}},      {59, 59, {}},
        {120, 40, {601, 602}}, {40, 300, {419, 602}}, {75, 85, {}},
    };
    // The first slice after init queries both boards.
    ASSERT_TRUE(sliceAfter(0, 2));
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.intake << "/" << c.exhaust);
        // Faults are compared only from this index on, so those raised by earlier cases do not
        // count.
        const qsizetype before = loggedFaults(log).size();
        ASSERT_TRUE(sim.ioTemperatures.setReadings({c.intake, c.exhaust}));
        // Each case waits a full interval, so that a new query goes to both boards and both reply.
        ASSERT_TRUE(sliceAfter(OxelTempSense::SENSE_INTERVAL, 2));
        EXPECT_EQ(sense.intake.load(), c.intake);
        EXPECT_EQ(sense.exhaust.load(), c.exhaust);
        const auto raised = faultsFrom(before);
        ASSERT_EQ(raised.size(), qsizetype(c.faults.size()));
        for (size_t i = 0; i < c.faults.size(); ++i) {
            EXPECT_EQ(raised[qsizetype(i)].first, c.faults[i]);
            // Each fault's detail starts with both readings, for example "intake|exhaust =
            // 70|250", followed by the location.
            EXPECT_TRUE(followedByLocation(raised[qsizetype(i)].second,
                                           QStringLiteral("intake|exhaust = %1|%2").arg(c.intake).arg(c.exhaust)))
                << raised[qsizetype(i)].second.toStdString();
        }
    }
}

TEST_F(TempSenseTest, QueriesGoEveryTwentySecondsAndAPersistingFaultRepeats)
{
    ASSERT_TRUE(sim.ioTemperatures.setReadings({130, 90}));
    ASSERT_TRUE(sliceAfter(0, 2));
    // An intake of 130 is over the limit, so this first query already logs a 601.
    EXPECT_EQ(sim.ioTemperatures.queries(), 1);
    EXPECT_EQ(sim.motorTemperatures->queries(), 1);
    // Nineteen seconds after the last query no new one is sent; the board gets 100 ms to see a
    // query and must see none.
    now += 19;
    sense.slice_1Hz();
    EXPECT_FALSE(waitUntil([&] { return sim.ioTemperatures.queries() > 1; }, 100));
    // One more second completes the interval, so the second query goes out and the still-high
    // intake logs 601 again.
    ASSERT_TRUE(sliceAfter(1, 2));
    EXPECT_EQ(sim.ioTemperatures.queries(), 2);
    const auto faults = loggedFaults(log);
    ASSERT_EQ(faults.size(), 2);
    EXPECT_EQ(faults[0].first, 601);
    EXPECT_EQ(faults[1].first, 601);
}

TEST_F(TempSenseTest, TheMotorBoardsFourReadingsAreStoredWithoutLimits)
{
    // Only the third and fourth of the motor board's readings are kept, as fet and supply. Values
    // such as 300 and 1024 raise nothing because no limits apply to them.
    ASSERT_TRUE(sim.motorTemperatures->setReadings({30, 300, 500, 1024}));
    ASSERT_TRUE(sliceAfter(0, 2));
    EXPECT_EQ(sense.fet.load(), 500);
    EXPECT_EQ(sense.supply.load(), 1024);
    // The motor board's intake and exhaust are not the instrument's.
    EXPECT_EQ(sense.intake.load(), 75);
    EXPECT_EQ(sense.exhaust.load(), 85);
    EXPECT_TRUE(loggedFaults(log).isEmpty());
}

TEST_F(TempSenseTest, AnUnansweredQueryKeepsTheValues)
{
    // Before any reply the intake holds 1024.
    EXPECT_EQ(sense.intake.load(), 1024);
    ASSERT_TRUE(sliceAfter(0, 2));
    // With the I/O board silent, only the motor board answers, so the slice waits for a single
    // reply.
    sim.ioTemperatures.setSilent(true);
    ASSERT_TRUE(sim.ioTemperatures.setReadings({20, 20}));
    ASSERT_TRUE(sliceAfter(OxelTempSense::SENSE_INTERVAL, 1));
    // The values from the first slice, 75 and 85, stay in place, because the new 20/20 readings
    // are never sent.
    EXPECT_EQ(sense.intake.load(), 75);
    EXPECT_EQ(sense.exhaust.load(), 85);
}

TEST_F(TempSenseTest, AlarmsFromEitherBoardRaise285)
{
    // One after the other, so that the two fault blocks do not interleave in the log.
    sim.ioTemperatures.sendAlarm(2, 140);
    ASSERT_TRUE(waitUntil([&] { return loggedFaults(log).size() == 1; }));
    // A sensor number of 65535 is reported as it is.
    sim.motorTemperatures->sendAlarm(65535, 7);
    ASSERT_TRUE(waitUntil([&] { return loggedFaults(log).size() == 2; }));
    const auto faults = loggedFaults(log);
    QStringList details;
    for (const auto& fault : faults) {
        EXPECT_EQ(fault.first, 285);
        details << fault.second;
    }
    EXPECT_TRUE(followedByLocation(details[0], QStringLiteral("sensor = 2, temp = 140"))) << details[0].toStdString();
    // The location ends with the source file and the function that handled the alarm.
    EXPECT_TRUE(details[0].endsWith(QStringLiteral("OxelTempSense.cpp:processTemperatureAlarm")));
    EXPECT_TRUE(followedByLocation(details[1], QStringLiteral("sensor = 65535, temp = 7")));
}

TEST_F(TempSenseTest, ShortRepliesAndAlarmsAreDroppedWithALogLine)
{
    // The length needed depends on both board and type: 907 needs 4 bytes from the I/O board but 8
    // from the motor board, and 962 needs 4 from either. Each case sends fewer bytes than that.
    const struct {
        SimBoard* board;
        uint16_t type;
        int bytes;
        int needs;
    } cases[] = {
        {&sim.io, 907, 2, 4}, {sim.motor.get(), 907, 6, 8}, {&sim.io, 962, 3, 4}, {sim.motor.get(), 962, 1, 4},
    };
    for (const auto& c : cases) {
        // The packet is sent from the simulated board's end of the link and filled with 0x7f
        // bytes.
        c.board->link().send(c.type, QByteArray(c.bytes, '\x7f'));
        const QString line = QStringLiteral("temp: short packet dropped: type = %1, length = %2, needs %3")
                                 .arg(c.type)
                                 .arg(c.bytes)
                                 .arg(c.needs);
        EXPECT_TRUE(waitUntil([&] { return log.contains(line); })) << line.toStdString();
    }
    // Dropped packets change nothing: there is no update, fet keeps its starting 1024 and no fault
    // is logged.
    EXPECT_EQ(updates.load(), 0);
    EXPECT_EQ(sense.fet.load(), 1024);
    EXPECT_TRUE(loggedFaults(log).isEmpty());
}

}  // namespace
