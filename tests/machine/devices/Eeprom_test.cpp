// EEPROM requests against a bare simulated I/O board that answers as each test tells it.
#include "machine/Eeprom.h"

#include "machine/DebugPrintCapture.h"
#include "machine/devices/DeviceFixture.h"
#include "machine/link/LinkFixture.h"

#include "boards/SimIoBoard.h"
#include "machine/FaultHandler.h"
#include "support/FaultLog.h"
#include "support/LogCapture.h"
#include "support/ScopedRoot.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

namespace {

// Drives Eeprom requests over a real program link to a simulated I/O board whose responder,
// installed for packet types 900 to 902, records every packet it gets and replies with whatever
// payload the test stored for that type. Each test builds its request through `request` and sets
// `answer` before probing. It then checks both what reached the board and what the request kept.
// `words` packs 16-bit values low byte first, so words({0, 18}) gives the bytes 00 00 12 00. A
// test that must see a reply or a logged drop replaces the request's `wait` with a `waitUntil` on
// the main thread.
QByteArray words(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (const int value : values) {
        bytes.append(char(value & 0xff));
        bytes.append(char((value >> 8) & 0xff));
    }
    return bytes;
}

// One request object of `type` on the program's link to a bare I/O board; the board records what
// it receives and answers with `reply` when one is set.
class EepromTest : public ::testing::Test {
protected:
    // The fault handler is one shared instance, so each test starts and ends with it cleared. The
    // responders read `replies` and append to `received` under `lock`, because the test body
    // touches both as well.
    void SetUp() override
    {
        FaultHandler::Instance()->clear_fault();
        ASSERT_TRUE(program.connected);
        for (const uint16_t type : {900, 901, 902})
            board.link().respond(type, [this, type](const BoardPacket& packet) {
                std::lock_guard locker(lock);
                received.push_back(packet);
                // A type with no stored reply is still recorded but gets no answer, which is how
                // the no-reply tests run out their pauses.
                if (replies.contains(type))
                    board.link().send(type, replies.value(type));
            });
    }
    void TearDown() override { FaultHandler::Instance()->clear_fault(); }
    // A request object of `type`, initialised on the link.
    Eeprom& request(unsigned type)
    {
        // The name becomes the log prefix: type 901 gives the "req901:" seen in the expected log
        // lines.
        auto* made = new Eeprom(QStringLiteral("req%1").arg(type), type);
        made->link = program.link.get();
        made->init();
        // Ownership moves to `requests`, so the returned reference stays valid for the rest of the
        // test.
        requests.emplace_back(made);
        return *made;
    }
    void answer(uint16_t type, const QByteArray& payload)
    {
        std::lock_guard locker(lock);
        replies.insert(type, payload);
    }
    std::vector<BoardPacket> receivedPackets()
    {
        std::lock_guard locker(lock);
        return received;
    }

    ScopedRoot root;
    LogCapture log{LogLevel::ALL};
    // Requests outlive the link, whose receivers point at them.
    std::vector<std::unique_ptr<Eeprom>> requests;
    SimIoBoard board;
    ProgramLink program{QStringLiteral("sio")};
    std::mutex lock;
    std::vector<BoardPacket> received;
    QHash<uint16_t, QByteArray> replies;
};

TEST_F(EepromTest, AReadRequestCarriesTheBufferBehindLeadWordAndCount)
{
    Eeprom& read = request(Eeprom::READ_EEPROM);
    QByteArray data;
    for (int i = 0; i < 18; ++i)
        data.append(char(0x30 + i));
    read.setBuffer(data);
    answer(901, words({0, 0}));
    EXPECT_TRUE(read.probe());
    const std::vector<BoardPacket> sent = receivedPackets();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, 901);
    // The 22 bytes are a 4-byte head (lead word 0, then the count 18) followed by the 18 buffer
    // bytes.
    ASSERT_EQ(sent[0].payload.size(), 22u);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(sent[0].payload.data()), 4), words({0, 18}));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(sent[0].payload.data()) + 4, 18), data);
}

TEST_F(EepromTest, ReadRepliesAreTakenOnlyWhenTheirCountFitsThePacket)
{
    const QByteArray request18(18, 'r');
    // A reply is a 4-byte head (lead word, count) and then data. The count must fit in the data
    // that follows and be at most 512, so 10 against 4 bytes and 513 against 513 bytes are both
    // dropped. Bytes past the count are cut off.
    const struct {
        const char* what;
        QByteArray reply;
        bool answered;
        QByteArray buffer;
        int replyCount;
        const char* logLine;
    } cases[] = {
        {"count 0 keeps the buffer", words({0, 0}), true, request18, 0, nullptr},
        {"count 5 leaves five bytes", words({0, 5}) + "abcde", true, "abcde", 5, nullptr},
        {"more bytes than the count", words({0, 2}) + "abcde", true, "ab", 2, nullptr},
        {"count beyond the data", words({0, 10}) + "abcd", false, request18, -1,
         "req901: read reply dropped: count = 10, data bytes = 4"},
        {"no room for the count", words({0}) + "x", false, request18, -1,
         "req901: short packet dropped: type = 901, length = 3, needs 4"},
        {"count beyond any request", words({0, 513}) + QByteArray(513, 'z'), false, request18, -1,
         "req901: read reply dropped: count = 513, data bytes = 513"},
    };
    // Each case gets a fresh request. A reply that is not taken leaves the buffer as sent and
    // `replyCount` at -1.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Eeprom& read = request(Eeprom::READ_EEPROM);
        // Each look at the flag waits until the reply is taken or its drop is logged.
        read.wait = [&](int) {
            waitUntil([&] { return read.responded.load() || (c.logLine && log.contains(QLatin1String(c.logLine))); });
        };
        read.setBuffer(request18);
        answer(901, c.reply);
        EXPECT_EQ(read.probe(), c.answered);
        if (c.logLine) {
            EXPECT_TRUE(log.contains(QLatin1String(c.logLine)));
        }
        EXPECT_EQ(read.bufferCopy(), c.buffer);
        EXPECT_EQ(read.replyCount, c.replyCount);
    }
}

TEST_F(EepromTest, InformationAndWriteRepliesAnswerTheirOwnRequestOnly)
{
    Eeprom& write = request(Eeprom::WRITE_EEPROM);
    Eeprom& info = request(Eeprom::INFO_EEPROM);
    write.setBuffer("abc");
    // The info reply is four words, 8 bytes, and the pending write request must stay unanswered by
    // it.
    answer(902, words({11, 16, 33, 16}));
    ASSERT_TRUE(info.probe());
    EXPECT_EQ(info.infoWord1.load(), 11);
    EXPECT_EQ(info.infoWord2.load(), 16);
    EXPECT_EQ(info.infoWord3.load(), 33);
    EXPECT_EQ(info.infoWord4.load(), 16);
    EXPECT_FALSE(write.responded.load());
    // One byte is enough to answer a write, and the write keeps its own buffer.
    answer(900, QByteArray(1, '\x07'));
    EXPECT_TRUE(write.probe());
    EXPECT_EQ(write.bufferCopy(), QByteArray("abc"));
    EXPECT_EQ(info.infoWord1.load(), 11);
    EXPECT_TRUE(loggedFaults(log).isEmpty());
}

TEST_F(EepromTest, AShortInformationReplyIsDroppedAndKeepsTheWords)
{
    Eeprom& info = request(Eeprom::INFO_EEPROM);
    // Three words make 6 bytes, where the info reply needs 8.
    const QString dropped = QStringLiteral("req902: short packet dropped: type = 902, length = 6, needs 8");
    info.wait = [&](int) { waitUntil([&] { return log.contains(dropped); }); };
    answer(902, words({11, 16, 33}));
    EXPECT_FALSE(info.probe());
    EXPECT_TRUE(log.contains(dropped));
    EXPECT_EQ(info.infoWord1.load(), 0);
    EXPECT_EQ(info.infoWord2.load(), 0);
}

TEST_F(EepromTest, WithoutAReplyTheProbeLooksFiftyTimesAndFails)
{
    Eeprom& read = request(Eeprom::READ_EEPROM);
    int waits = 0;
    // The pauses return at once, so the probe's whole budget of 50 looks at 10 ms runs out and it
    // prints 0 ms remaining.
    read.wait = [&](int milliseconds) {
        EXPECT_EQ(milliseconds, 10);
        ++waits;
    };
    read.setBuffer("keep");
    DebugPrintCapture prints;
    EXPECT_FALSE(read.probe());
    EXPECT_TRUE(prints.take().contains(QLatin1String(": req901: FAIL (0 ms remaining)")));
    EXPECT_EQ(waits, 50);
    EXPECT_EQ(read.bufferCopy(), QByteArray("keep"));
}

TEST_F(EepromTest, ARequestOverFiveHundredTwelveBytesIsNeverSent)
{
    Eeprom& write = request(Eeprom::WRITE_EEPROM);
    int waits = 0;
    // Counting pauses shows that the refusal comes before any wait for a reply.
    write.wait = [&](int) { ++waits; };
    write.setBuffer(QByteArray(513, 'x'));
    EXPECT_FALSE(write.probe());
    EXPECT_EQ(waits, 0);
    EXPECT_TRUE(log.contains(QLatin1String("req900: request of 513 bytes refused, at most 512")));
    // The largest request goes out whole.
    write.setBuffer(QByteArray(512, 'y'));
    answer(900, QByteArray(1, '\0'));
    write.wait = [&](int) { waitUntil([&] { return write.responded.load(); }); };
    EXPECT_TRUE(write.probe());
    const std::vector<BoardPacket> sent = receivedPackets();
    ASSERT_EQ(sent.size(), 1u);
    // 512 data bytes plus the 4-byte head.
    EXPECT_EQ(sent[0].payload.size(), 516u);
}

TEST(EepromLength, CalcLenStopsAtTheEndOfTheAddressBlock)
{
    Eeprom eeprom(QStringLiteral("info"), Eeprom::INFO_EEPROM);
    eeprom.infoWord2 = 16;
    eeprom.infoWord4 = 16;
    const struct {
        int address;
        int count;
        int expected;
    } cases[] = {{5, 100, 11}, {5, 3, 3}, {5, 11, 11}, {16, 100, 16}, {31, 100, 1}, {0, 16, 16}};
    // With both info words at 16, the length stops at the next multiple of 16. Address 5 with
    // count 100 gives 16 − 5 = 11, and address 31 gives 1. A count that already fits, such as 3 at
    // address 5, stays as asked.
    for (const auto& c : cases)
        EXPECT_EQ(eeprom.calcLen(c.address, c.count), c.expected) << c.address << " " << c.count;
}

}  // namespace
