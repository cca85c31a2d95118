// The run count and serial number in the simulated I/O board's EEPROM, across board restarts.
#include "machine/SystemInfo.h"

#include "machine/devices/DeviceFixture.h"
#include "machine/link/LinkFixture.h"

#include "SimInstrument.h"
#include "Tools.h"
#include "machine/FaultHandler.h"
#include "support/LogCapture.h"
#include "support/ScopedRoot.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// One start of the simulated instrument (without motor board) and of the program's record on
// its I/O-board link. The EEPROM file stays under the root from one start to the next.
struct Start {
    // Each Start builds the record and its link anew and calls init straight away. Later writes
    // store the serial passed here, not the one already in the EEPROM.
    explicit Start(QString serial = QStringLiteral("9999999999999")) : serialNumber(std::move(serial))
    {
        info = std::make_unique<SystemInfo>(QStringLiteral("sys"), serialNumber);
        program = std::make_unique<ProgramLink>(QStringLiteral("sio"));
        info->setLink(program->link.get());
        info->init();
    }
    ~Start()
    {
        // The link goes before the record whose receivers it serves.
        program.reset();
        info.reset();
    }
    // Requests of `request` give up at once instead of waiting 500 ms for a board that stays silent.
    static void noWait(Eeprom& request) { request.wait = [](int) {}; }

    // Declared first, so the simulated instrument is built before the record and its link and is
    // destroyed after them.
    SimInstrument instrument{false};
    QString serialNumber;
    std::unique_ptr<SystemInfo> info;
    std::unique_ptr<ProgramLink> program;
};

class SystemInfoTest : public ::testing::Test {
protected:
    // The fault handler is one shared instance, so each test starts with its fault cleared.
    void SetUp() override { FaultHandler::Instance()->clear_fault(); }
    // Each test has its own root, so the EEPROM file lasts across the two Starts of one test but
    // not from one test to the next.
    ScopedRoot root;
    LogCapture log{LogLevel::TRACE};
};

TEST_F(SystemInfoTest, TheRecordIsTheCountThenSixteenSerialBytes)
{
    // 261 is 0x0105, so the count's two bytes come low byte first, 0x05 then 0x01. Three zero
    // bytes then pad the 13-character serial to 16.
    const QByteArray nines = SystemInfo::record(261, QStringLiteral("9999999999999"));
    EXPECT_EQ(nines, QByteArray("\x05\x01") + QByteArray(13, '9') + QByteArray(3, '\0'));
    // A 20-character serial keeps only its first 16 characters after the two count bytes.
    EXPECT_EQ(SystemInfo::record(0, QStringLiteral("ABCDEFGHIJKLMNOPQRST")).mid(2), QByteArray("ABCDEFGHIJKLMNOP"));
}

TEST_F(SystemInfoTest, TheRunCountSurvivesARestartOfTheBoard)
{
    {
        Start first;
        ASSERT_TRUE(first.program->connected);
        // On the first start get still returns 1 and the count begins at 0.
        EXPECT_EQ(first.info->get(), 1);
        EXPECT_EQ(first.info->runCount, 0);
        EXPECT_TRUE(first.info->incrementRunCount());
        EXPECT_TRUE(first.info->incrementRunCount());
        // Each successful increment writes the whole 18-byte record, so the EEPROM holds the count
        // 2 beside the first start's serial.
        EXPECT_EQ(first.instrument.eeprom.contents(0, 18),
                  SystemInfo::record(2, QStringLiteral("9999999999999")));
    }
    // The second start reads the count 2 left by the first, but it uses its own serial, which the
    // next write stores.
    Start second(QStringLiteral("123"));
    ASSERT_TRUE(second.program->connected);
    EXPECT_EQ(second.info->get(), 1);
    EXPECT_EQ(second.info->runCount, 2);
    EXPECT_EQ(second.info->serialNumber, QStringLiteral("123"));
    EXPECT_TRUE(second.info->incrementRunCount());
    EXPECT_EQ(second.instrument.eeprom.contents(0, 18), SystemInfo::record(3, QStringLiteral("123")));
}

TEST_F(SystemInfoTest, IncrementsBeforeTheFirstGoodReadAreAddedToTheStoredCount)
{
    {
        Start first;
        ASSERT_TRUE(first.program->connected);
        // The count is set directly and written, so the second start has 40 to read back.
        first.info->runCount = 40;
        ASSERT_TRUE(first.info->put());
    }
    Start second;
    ASSERT_TRUE(second.program->connected);
    // While reads go unanswered there is no good read. get still returns 1, but increments report
    // false and are only counted.
    second.instrument.eeprom.setFaults({.readSilent = true});
    Start::noWait(second.info->readRequest);
    EXPECT_EQ(second.info->get(), 1);
    EXPECT_FALSE(second.info->incrementRunCount());
    EXPECT_FALSE(second.info->incrementRunCount());
    // Nothing was written over the stored count.
    EXPECT_EQ(second.instrument.eeprom.contents(0, 2), QByteArray("\x28\x00", 2));

    second.instrument.eeprom.setFaults({});
    second.info->readRequest.wait = [](int) { millisleep(10); };
    // Once reads are answered, the two pending increments are added to the stored 40. The result,
    // 42, is written at once as 0x2a.
    EXPECT_EQ(second.info->get(), 1);
    EXPECT_EQ(second.info->runCount, 42);
    EXPECT_EQ(second.instrument.eeprom.contents(0, 2), QByteArray("\x2a\x00", 2));
    // After a good read, an increment writes straight away: 43 is 0x2b.
    EXPECT_TRUE(second.info->incrementRunCount());
    EXPECT_EQ(second.instrument.eeprom.contents(0, 2), QByteArray("\x2b\x00", 2));
}

TEST_F(SystemInfoTest, AShortReadReplyIsNoReply)
{
    {
        Start first;
        ASSERT_TRUE(first.program->connected);
        first.info->runCount = 7;
        ASSERT_TRUE(first.info->put());
    }
    Start second;
    ASSERT_TRUE(second.program->connected);
    // Replies of 0, 2 and 17 bytes are all shorter than the 18-byte record. Each one leaves the
    // count at 0 and logs the line checked below.
    for (const int bytes : {0, 2, 17}) {
        second.instrument.eeprom.setFaults({.shortRead = bytes});
        EXPECT_EQ(second.info->get(), 1);
        EXPECT_EQ(second.info->runCount, 0) << bytes;
    }
    EXPECT_TRUE(log.contains(QStringLiteral("run count not read: the reply holds fewer than 18 bytes")));
    // Exactly 18 bytes is enough to read back the stored 7.
    second.instrument.eeprom.setFaults({.shortRead = 18});
    second.info->get();
    EXPECT_EQ(second.info->runCount, 7);
}

TEST_F(SystemInfoTest, AnUnacknowledgedWriteKeepsTheCountForTheNextWrite)
{
    Start start;
    ASSERT_TRUE(start.program->connected);
    start.info->get();
    // 65535 plus one wraps the count to 0. Its write is not acknowledged, so the increment reports
    // false but keeps the 0 in memory.
    start.info->runCount = 65535;
    start.instrument.eeprom.setFaults({.writeSilent = true});
    Start::noWait(start.info->writeRequest);
    EXPECT_FALSE(start.info->incrementRunCount());
    EXPECT_EQ(start.info->runCount, 0);
    start.instrument.eeprom.setFaults({});
    start.info->writeRequest.wait = [](int) { millisleep(10); };
    // The kept 0 is incremented again and this time written, so the EEPROM holds 1.
    EXPECT_TRUE(start.info->incrementRunCount());
    EXPECT_EQ(start.instrument.eeprom.contents(0, 2), QByteArray("\x01\x00", 2));
}

}  // namespace
