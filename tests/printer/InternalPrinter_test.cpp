// The internal printer driver over the real I/O-board link to the simulated board and printer.
#include "printer/PrinterFixture.h"

#include "machine/devices/DeviceFixture.h"
#include "machine/link/LinkFixture.h"

#include "boards/SimIoBoard.h"
#include "support/FaultLog.h"
#include "support/HangBound.h"
#include "support/LogCapture.h"
#include "support/ScopedRoot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace {

// A delivery between threads is waited for until it has happened, on any load.
constexpr int DELIVERY_MS = HANG_BOUND_MS;

// The superscript 9 over column 14, the blank of " WBC  7.5  x10 /L".
const QByteArray SS_NINE = bytes({0x1B, 0x65, 0x02, 0x1B, 0x64, 0x01, 0x1B, 0x7B, 0x01, 0x1B, 0x21, 0x80})
                         + QByteArray(49, ' ') + "6" + bytes({0x1B, 0x21, 0x01, 0x1B, 0x7B, 0x80});
const QByteArray SETUP = bytes({0x1B, 0x21, 0x01, 0x1B, 0x7B, 0x00});
const QByteArray FORM_FEED(12, '\n');

struct BoardPacketCopy {
    int type;
    QByteArray payload;
    bool operator==(const BoardPacketCopy&) const = default;
};

void PrintTo(const BoardPacketCopy& packet, std::ostream* os)
{
    *os << packet.type << ": ";
    ::PrintTo(packet.payload, os);
}

class InternalPrinterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(program.connected);
        printer.link = program.link.get();
        board.printer().setClock([this] { return std::chrono::milliseconds(nowMs.load()); });
    }

    // Takes the printer's packets at the board in place of the simulated printer.
    void recordPackets()
    {
        for (const uint16_t type : {OxelInternalPrinter::PRINT_DATA, OxelInternalPrinter::RESET})
            board.link().respond(type, [this, type](const BoardPacket& packet) {
                std::lock_guard locker(packetLock);
                packets.append({type, QByteArray(reinterpret_cast<const char*>(packet.payload.data()),
                                                 qsizetype(packet.payload.size()))});
            });
    }
    QList<BoardPacketCopy> packetsAfter(int count)
    {
        waitUntil([&] {
            std::lock_guard locker(packetLock);
            return packets.size() >= count;
        }, DELIVERY_MS);
        std::lock_guard locker(packetLock);
        return packets;
    }

    // Runs the driver's waits on test time. The first wait lasts until the query has reached the
    // board; the wait at which a reply falls due (`replyDueMs`, -1 for none) lasts until it is in.
    void waitInTestTime(int replyDueMs)
    {
        waits = 0;
        const int queriesBefore = board.printer().queries();
        printer.wait = [this, replyDueMs, queriesBefore](int ms) {
            EXPECT_EQ(ms, 10);
            if (waits++ == 0)
                waitUntil([&] { return board.printer().queries() > queriesBefore; }, DELIVERY_MS);
            nowMs += ms;
            if (replyDueMs >= 0 && nowMs.load() >= replyDueMs)
                waitUntil([&] { return printer.replyReceived.load(); }, DELIVERY_MS);
        };
    }
    void setFaults(void (*change)(SimInternalPrinter::Faults&))
    {
        SimInternalPrinter::Faults faults = board.printer().faults();
        change(faults);
        board.printer().setFaults(faults);
    }
    // Every packet the driver sent has reached the board: the link keeps order, so once a reset
    // sent now has arrived, nothing sent before it is still under way.
    void drainLink()
    {
        const int resets = board.printer().resets();
        printer.hardReset();
        ASSERT_TRUE(waitUntil([&] { return board.printer().resets() > resets; }, DELIVERY_MS));
    }

    ScopedRoot root;
    LogCapture log{LogLevel::TRACE};
    SimIoBoard board;
    OxelInternalPrinter printer;
    // Declared after the driver so the link's thread ends before the driver goes.
    ProgramLink program{QStringLiteral("sio")};
    std::atomic<long> nowMs{0};
    int waits = 0;
    std::mutex packetLock;
    QList<BoardPacketCopy> packets;
};

TEST_F(InternalPrinterTest, InitialisationResetsThenSendsTheCommandsOfItsDensity)
{
    struct Case {
        const char* density;
        QByteArray densityCommand;  // empty: none sent
    };
    const Case cases[] = {
        {"LOW", bytes({0x1B, 0x73, 0x63})},
        {"MEDIUM", bytes({0x1B, 0x73, 0x62})},
        {"HIGH", bytes({0x1B, 0x73, 0x60})},
        {"low", {}},
        {"", {}},
    };
    recordPackets();
    printer.init(nullptr, QStringLiteral("LOW"));
    packetsAfter(5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.density);
        {
            std::lock_guard locker(packetLock);
            packets.clear();
        }
        printer.density = QString::fromLatin1(c.density);
        printer.initialize();
        QList<BoardPacketCopy> expected = {{930, {}}, {912, bytes({0x1B, 0x40})}};
        if (!c.densityCommand.isEmpty())
            expected.append({912, c.densityCommand});
        expected.append({912, bytes({0x1B, 0x43, 0x10})});
        expected.append({912, bytes({0x1B, 0x74, 0x01})});
        EXPECT_EQ(packetsAfter(int(expected.size())), expected);
    }
}

TEST_F(InternalPrinterTest, APrintoutIsSetupLinesAndTwelveLineEnds)
{
    recordPackets();
    printer.init(nullptr, QStringLiteral("HIGH"));
    const int initPackets = 5;
    Printer::state = Printer::OFFLINE;
    EXPECT_TRUE(printer.setup());
    EXPECT_EQ(Printer::state, Printer::PRINTING);
    printer.print_text(true, "Résultat");
    Buffer64 line;
    line.append("WBC  7.5  x10 /L");
    printer.print(line, true, true);
    printer.lineFeed(2);
    printer.print_end();
    EXPECT_EQ(Printer::state, Printer::IDLE);
    const QList<BoardPacketCopy> expected = {
        {912, SETUP},
        {912, QByteArray(14, ' ') + "R" + bytes({0x82}) + "sultat\n"},
        {912, " WBC  7.5  x10 /L" + SS_NINE},
        {912, "\n\n"},
        {912, FORM_FEED},
    };
    EXPECT_EQ(packetsAfter(initPackets + int(expected.size())).mid(initPackets), expected);
}

// The printer data is full of escape bytes, which the link doubles on the line; the simulated
// printer sees the driver's bytes exactly and finishes a job at the form feed.
TEST_F(InternalPrinterTest, TheSimulatedPrinterGetsTheDriversBytesAndEndsAJobAtTheFormFeed)
{
    std::mutex jobLock;
    QList<QByteArray> jobs;
    board.printer().setJobHandler([&](const QByteArray& job) {
        std::lock_guard locker(jobLock);
        jobs.append(job);
    });
    const auto jobCount = [&] {
        std::lock_guard locker(jobLock);
        return jobs.size();
    };
    printer.init(nullptr, QStringLiteral("LOW"));
    printer.setup();
    Buffer64 line;
    line.append("Wx10 /L");
    printer.print(line, true, true);
    printer.print_ZUBOXEL();
    printer.print_end();
    ASSERT_TRUE(waitUntil([&] { return jobCount() == 1; }, DELIVERY_MS));
    printer.setup();
    printer.print_text(false, "\x1B");  // a control character: dropped
    printer.print_end();
    ASSERT_TRUE(waitUntil([&] { return jobCount() == 2; }, DELIVERY_MS));

    const QByteArray init = bytes({0x1B, 0x40, 0x1B, 0x73, 0x63, 0x1B, 0x43, 0x10, 0x1B, 0x74, 0x01});
    // The 9 over column 4, the blank of " x10 /L".
    const QByteArray wide = bytes({0x1B, 0x65, 0x02, 0x1B, 0x64, 0x01, 0x1B, 0x7B, 0x01, 0x1B, 0x21, 0x80})
                          + QByteArray(73, ' ') + "6" + bytes({0x1B, 0x21, 0x01, 0x1B, 0x7B, 0x80});
    std::lock_guard locker(jobLock);
    EXPECT_EQ(jobs[0], init + SETUP + " x10 /L" + wide + logoBytes() + FORM_FEED);
    EXPECT_EQ(jobs[1], SETUP + " \n" + FORM_FEED);
    EXPECT_EQ(board.printer().resets(), 1);
    EXPECT_TRUE(board.printer().pendingJob().isEmpty());
}

TEST_F(InternalPrinterTest, StatusRepliesGiveCodeAndBusyBitAndRepeatAtEveryQuery)
{
    struct Case {
        int status;
        int busyReplies;
        // Status and busy bit of three queries in a row.
        int expected[3];
        bool busy[3];
    };
    const Case cases[] = {
        {SimInternalPrinter::NORMAL, 0, {4, 4, 4}, {false, false, false}},
        {SimInternalPrinter::NORMAL, 2, {4, 4, 4}, {true, true, false}},
        {SimInternalPrinter::HEAD_UP, 1, {1, 1, 1}, {true, false, false}},
        {SimInternalPrinter::PAPER_OUT, 0, {2, 2, 2}, {false, false, false}},
        {SimInternalPrinter::PAPER_NEAR_END, 0, {3, 3, 3}, {false, false, false}},
        {SimInternalPrinter::NOT_READY, 0, {0, 0, 0}, {false, false, false}},
        {SimInternalPrinter::HEAD_TEMPERATURE, 0, {5, 5, 5}, {false, false, false}},
        {SimInternalPrinter::HEAD_VOLTAGE, 0, {6, 6, 6}, {false, false, false}},
        {SimInternalPrinter::HARDWARE_ERROR, 3, {7, 7, 7}, {true, true, true}},
    };
    printer.init(nullptr, QStringLiteral("LOW"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        SimInternalPrinter::Faults faults;
        faults.status = c.status;
        faults.busyReplies = c.busyReplies;
        board.printer().setFaults(faults);
        for (int query = 0; query < 3; ++query) {
            SCOPED_TRACE(query);
            waitInTestTime(0);
            EXPECT_EQ(printer.getPrinterState(), c.expected[query]);
            EXPECT_EQ(printer.printerStatus, c.expected[query]);
            EXPECT_EQ(printer.isPrinterBusy(), c.busy[query]);
            EXPECT_EQ(printer.getCommError(), 0);
        }
    }
    EXPECT_TRUE(loggedFaults(log).isEmpty());
}

// The query is sent once and waited for three times 500 ms.
TEST_F(InternalPrinterTest, LateAndMissingRepliesCountTheWaitsThatRanOut)
{
    struct Case {
        int lateMs;  // -1: no reply at all
        int status;
        int commError;
        int waits;
    };
    const Case cases[] = {
        {0, 4, 0, 1},
        {300, 4, 0, 30},
        {500, 4, 0, 50},
        {510, 4, 1, 51},
        {700, 4, 1, 70},
        {1000, 4, 1, 100},
        {1200, 4, 2, 120},
        {1500, 4, 2, 150},
        {1510, 99, 3, 150},
        {-1, 99, 3, 150},
    };
    printer.init(nullptr, QStringLiteral("LOW"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lateMs);
        LogCapture faultLog{LogLevel::TRACE};
        SimInternalPrinter::Faults faults;
        faults.silent = c.lateMs < 0;
        faults.lateReplyMs = std::max(c.lateMs, 0);
        board.printer().setFaults(faults);
        const int queries = board.printer().queries();
        nowMs = 0;
        waitInTestTime(c.lateMs);
        EXPECT_EQ(printer.getPrinterState(), c.status);
        EXPECT_EQ(printer.getCommError(), c.commError);
        EXPECT_EQ(waits, c.waits);
        drainLink();
        EXPECT_EQ(board.printer().queries(), queries + 1);
        const auto raised = loggedFaults(faultLog);
        if (c.commError == 3) {
            ASSERT_EQ(raised.size(), 1);
            EXPECT_EQ(raised[0].first, 404);
        } else {
            EXPECT_TRUE(raised.isEmpty());
        }
        // A reply held past the query is let out, so it cannot answer the next query.
        nowMs = 100000;
        if (c.lateMs > 1500)
            waitUntil([&] { return printer.replyReceived.load(); }, DELIVERY_MS);
    }
}

// The link lets no empty status reply through; the receiver checks for itself all the same.
// The composer may initialise again through init(): the one receiver stays registered and
// replies still reach the driver.
TEST_F(InternalPrinterTest, ASecondInitKeepsTheOneReceiver)
{
    printer.init(nullptr, QStringLiteral("LOW"));
    const OxelInternalPrinter::IntPrinterRecipient* first = printer.recipient.get();
    printer.init(nullptr, QStringLiteral("HIGH"));
    EXPECT_EQ(printer.recipient.get(), first);
    SimInternalPrinter::Faults faults;
    faults.status = SimInternalPrinter::PAPER_OUT;
    board.printer().setFaults(faults);
    waitInTestTime(0);
    EXPECT_EQ(printer.getPrinterState(), 2);
    EXPECT_EQ(printer.getCommError(), 0);
}

TEST_F(InternalPrinterTest, AnEmptyReplyOrOneOfAnotherTypeIsAFaultAndStoresNothing)
{
    struct Case {
        uint16_t type;
        uint16_t length;
        bool stored;
    };
    const Case cases[] = {
        {929, 0, false},
        {930, 0, false},
        {912, 2, false},
        {896, 2, false},
        {929, 2, true},
        {930, 2, true},
    };
    printer.init(nullptr, QStringLiteral("LOW"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        LogCapture faultLog{LogLevel::TRACE};
        printer.replyReceived = false;
        printer.statusWord = 0;
        Packet packet{};
        packet.type = c.type;
        packet.length = c.length;
        packet.payload[0] = 0x02;
        packet.payload[1] = 0x01;
        printer.recipient->receive(4, &packet);
        EXPECT_EQ(printer.replyReceived.load(), c.stored);
        EXPECT_EQ(printer.statusWord.load(), c.stored ? 0x0102 : 0);
        const auto raised = loggedFaults(faultLog);
        EXPECT_EQ(raised.size(), c.stored ? 0 : 1);
        if (!raised.isEmpty()) {
            EXPECT_EQ(raised[0].first, 800);
        }
    }
}

TEST_F(InternalPrinterTest, AOneByteReplyCarriesOnlyTheStatusCode)
{
    printer.init(nullptr, QStringLiteral("LOW"));
    SimInternalPrinter::Faults busy;
    busy.busyReplies = 1;
    busy.status = SimInternalPrinter::PAPER_OUT;
    board.printer().setFaults(busy);
    waitInTestTime(0);
    ASSERT_EQ(printer.getPrinterState(), 2);
    ASSERT_TRUE(printer.isPrinterBusy());
    // The same reply cut to its low byte: the busy bit is not there to read.
    busy.status = SimInternalPrinter::PAPER_NEAR_END;
    board.printer().setFaults(busy);
    BoardFaults cut;
    cut.shortPayload = 1;
    board.link().setFaults(cut);
    waitInTestTime(0);
    EXPECT_EQ(printer.getPrinterState(), 3);
    EXPECT_FALSE(printer.isPrinterBusy());
}

}  // namespace
