// The external printer driver against the simulated printer's FIFO at the device node.
#include "printer/PrinterFixture.h"

#include "machine/devices/DeviceFixture.h"

#include "platform/PathRoot.h"
#include "printers/SimExternalPrinter.h"
#include "support/FakeMachineClock.h"
#include "support/HangBound.h"
#include "support/LogCapture.h"
#include "support/ScopedRoot.h"
#include "support/StalledFifo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <mutex>
#include <sys/stat.h>

namespace {

// A delivery between threads is waited for until it has happened, on any load.
constexpr int DELIVERY_MS = HANG_BOUND_MS;

// The page setup every printout starts with.
const QByteArray SETUP = QByteArray("\033E\033*r1U\033&u300D\033&l0m26a6D\033&l66p2E\033&a10L\033(8U\033)8U"
                                    "\033(s4099T\033(s0S\033(s3B\033(s0P\033)s4099T\033)s0S\033)s3B\033)s0P"
                                    "\033(s10H\033(s18V\033)s14H\033)s6V")
                       + bytes({0x1B, 0x0F});
const QByteArray RESET("\033E");
const QByteArray FORM_FEED("\f");

class ExternalPrinterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        simulated.setJobHandler([this](const QByteArray& job) {
            std::lock_guard locker(jobLock);
            jobs.append(job);
        });
    }
    // Waits until `count` jobs have been drained and returns them.
    QList<QByteArray> jobsAfter(int count)
    {
        waitUntil([&] {
            std::lock_guard locker(jobLock);
            return jobs.size() >= count;
        }, DELIVERY_MS);
        std::lock_guard locker(jobLock);
        return jobs;
    }
    QString node() const { return PathRoot::map(QStringLiteral("/dev/lp0")); }
    void connect()
    {
        QString error;
        ASSERT_TRUE(simulated.connect(&error)) << error.toStdString();
    }
    // A FIFO at the node that nobody reads.
    void makeUnreadFifo()
    {
        QDir().mkpath(QFileInfo(node()).path());
        ASSERT_EQ(::mkfifo(QFile::encodeName(node()).constData(), 0600), 0);
    }

    ScopedRoot root;
    LogCapture log{LogLevel::TRACE};
    SimExternalPrinter simulated;
    ExternalPrinter printer;
    std::mutex jobLock;
    QList<QByteArray> jobs;
};

TEST_F(ExternalPrinterTest, APresentPrinterGetsTheSetupTheLinesAndAFormFeedPerPrintout)
{
    connect();
    printer.initialize();
    EXPECT_EQ(Printer::state, Printer::IDLE);
    EXPECT_TRUE(log.contains(QStringLiteral("External Printer at %1 does exist.").arg(node())));

    ASSERT_TRUE(printer.setup());
    EXPECT_EQ(Printer::state, Printer::PRINTING);
    EXPECT_EQ(printer.format, 2);
    printer.print_text(false, "Café Ümit");
    Buffer64 line;
    line.append("WBC 7.5 Wx10 /L");
    printer.print(line, true, true);
    const unsigned char raw[] = {0x80, 0xDB, 0xFF, 0x1B};
    printer.print(sizeof raw, raw);
    printer.print_end();
    EXPECT_EQ(Printer::state, Printer::IDLE);

    // The second printout: the reset that ended the first goes out ahead of the setup.
    ASSERT_TRUE(printer.setup());
    printer.print_ZUBOXEL();
    printer.print_end();

    const QByteArray raised9 = QByteArray("x10") + bytes({0x1B, 0x0E}) + "\033&a-50V9\033&a+50V" + bytes({0x1B, 0x0F});
    const QList<QByteArray> expected = {
        SETUP + " Caf" + bytes({0xC5}) + " " + bytes({0xDB}) + "mit\r\n" + " WBC 7.5 " + raised9 + "/L\r\n"
            + bytes({0x80, 0xDB, 0xFF, 0x1B}) + FORM_FEED,
        RESET + SETUP + QByteArray(14, ' ') + "ZUB OXEL\r\n" + FORM_FEED,
    };
    EXPECT_EQ(jobsAfter(2), expected);
    EXPECT_EQ(Printer::state, Printer::IDLE);
}

TEST_F(ExternalPrinterTest, AMissingPrinterIsOfflineAndGetsNothing)
{
    printer.initialize();
    EXPECT_EQ(Printer::state, Printer::OFFLINE);
    EXPECT_TRUE(log.contains(QStringLiteral("External Printer at %1 does NOT exist.").arg(node())));
    Printer::state = Printer::IDLE;
    EXPECT_FALSE(printer.setup());
    EXPECT_EQ(Printer::state, Printer::OFFLINE);
    EXPECT_TRUE(log.contains(QStringLiteral("External Printer at %1 does NOT exist! ").arg(node())));
    Printer::state = Printer::IDLE;
    printer.print_text(false, "lost");
    EXPECT_EQ(Printer::state, Printer::OFFLINE);
    printer.print_end();
    EXPECT_EQ(Printer::state, Printer::OFFLINE);

    // Plugged in afterwards, it gets only what the next printout sends.
    connect();
    printer.initialize();
    EXPECT_EQ(Printer::state, Printer::IDLE);
    ASSERT_TRUE(printer.setup());
    printer.print_end();
    EXPECT_EQ(jobsAfter(1), QList<QByteArray>{SETUP + FORM_FEED});
}

// A node that exists but does not open leaves the printer offline; the open never waits.
TEST_F(ExternalPrinterTest, ANodeThatDoesNotOpenIsOffline)
{
    const std::function<void()> nodes[] = {
        [this] { makeUnreadFifo(); },
        [this] { QDir().mkpath(node()); },
    };
    for (const auto& makeNode : nodes) {
        ScopedRoot fresh;
        makeNode();
        printer.initialize();
        EXPECT_EQ(Printer::state, Printer::IDLE);
        EXPECT_FALSE(printer.setup());
        EXPECT_EQ(Printer::state, Printer::OFFLINE);
        EXPECT_TRUE(log.contains(QStringLiteral("External Printer at %1 does not open: ").arg(node())));
    }
}

TEST_F(ExternalPrinterTest, ANodeGoneBeforeTheFinalResetLeavesThePrinterOffline)
{
    connect();
    printer.initialize();
    ASSERT_TRUE(printer.setup());
    printer.print_text(false, "sent");
    ASSERT_TRUE(waitUntil([&] { return simulated.pendingJob().endsWith(" sent\r\n"); }, DELIVERY_MS));
    simulated.disconnect();
    printer.print_end();
    EXPECT_EQ(Printer::state, Printer::OFFLINE);
}

// The reader goes away while the printer is open: the write fails instead of ending the
// program, and the printout ends offline rather than done.
TEST_F(ExternalPrinterTest, AWriteThatFailsEndsThePrintoutOffline)
{
    connect();
    printer.initialize();
    ASSERT_TRUE(printer.setup());
    simulated.disconnect();
    makeUnreadFifo();
    printer.print_text(false, "lost");
    EXPECT_EQ(Printer::state, Printer::OFFLINE);
    EXPECT_TRUE(log.contains(QStringLiteral("External Printer at %1: write failed: ").arg(node())));
    printer.print_end();
    EXPECT_EQ(Printer::state, Printer::OFFLINE);
}

TEST_F(ExternalPrinterTest, APrintoutOfSeveralCallsSetsUpAgainOnTheOpenDevice)
{
    connect();
    printer.initialize();
    ASSERT_TRUE(printer.setup());
    printer.print_text(false, "one");
    ASSERT_TRUE(printer.setup());
    printer.print_text(false, "two");
    printer.print_end();
    EXPECT_EQ(jobsAfter(1), QList<QByteArray>{SETUP + " one\r\n" + SETUP + " two\r\n" + FORM_FEED});
}

// A printer that stops taking bytes (switched off, out of paper; here a FIFO whose reader never
// reads) holds the printout for the stall limit of machine time, once: the printout then ends
// offline, and the rest of it is dropped without another wait.
TEST_F(ExternalPrinterTest, APrinterThatTakesNoBytesEndsThePrintoutOfflineAfterTheStallLimit)
{
    FakeMachineClock clock;
    StalledFifo fifo(node());
    ASSERT_TRUE(fifo.ok());
    printer.initialize();
    ASSERT_TRUE(printer.setup());
    EXPECT_EQ(Printer::state, Printer::OFFLINE);
    EXPECT_EQ(clock.sleptMs(), 1500);
    for (int line = 0; line < 40; ++line)
        printer.print_text(false, "a line of the printout");
    printer.print_end();
    EXPECT_EQ(Printer::state, Printer::OFFLINE);
    EXPECT_EQ(clock.sleptMs(), 1500) << "one wait for the whole printout";
    EXPECT_EQ(log.lines().filter(QStringLiteral("write failed: the printer took no byte for 1500 ms")).size(), 1);
    // The next printout finds it as stalled and ends as soon.
    ASSERT_TRUE(printer.setup());
    printer.print_end();
    EXPECT_EQ(Printer::state, Printer::OFFLINE);
    EXPECT_EQ(clock.sleptMs(), 3000);
}

// A printer that takes bytes again before the stall limit has passed loses none of them.
TEST_F(ExternalPrinterTest, APrinterThatTakesBytesAgainWithinTheStallLimitGetsTheWholePrintout)
{
    FakeMachineClock clock;
    StalledFifo fifo(node());
    ASSERT_TRUE(fifo.ok());
    QByteArray filling;
    clock.onSleep = [&](std::chrono::milliseconds) {
        if (clock.sleptMs() == 1490)
            filling = fifo.readAll();
    };
    printer.initialize();
    ASSERT_TRUE(printer.setup());
    printer.print_text(false, "kept");
    printer.print_end();
    EXPECT_EQ(Printer::state, Printer::IDLE);
    EXPECT_EQ(clock.sleptMs(), 1490);
    EXPECT_FALSE(filling.isEmpty());
    EXPECT_EQ(fifo.readAll(), SETUP + " kept\r\n" + FORM_FEED);
}

}  // namespace
