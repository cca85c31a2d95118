// A serial port on a pseudo-terminal: line set-up, bytes both ways, a busy line, a lost board.
#include "LinkFixture.h"

#include "boards/PtyPort.h"
#include "machine/devices/DeviceFixture.h"
#include "support/LogCapture.h"
#include "support/ScopedRoot.h"
#include "machine/FaultHandler.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <sys/resource.h>
#include <termios.h>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Counts log lines exactly equal to "Fault Number: <code>", so the tests can tell one fault from a
// repeat of the same fault.
int faultCount(const LogCapture& log, int code)
{
    return int(log.lines().count(QStringLiteral("Fault Number: %1").arg(code)));
}

class AcmPortOnPty : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fault handler is one instance shared by every test in the process, so it is cleared
        // first; the has_faulted and last-fault-code checks below rely on that.
        FaultHandler::Instance()->clear_fault();
        ASSERT_TRUE(pty.isOpen());
    }
    // Members are built in the order written, so root is in place before pty is made at
    // /dev/ttyACM0, and root outlives it.
    ScopedRoot root;
    LogCapture log{LogLevel::TRACE};
    PtyPort pty{QStringLiteral("/dev/ttyACM0")};
};

TEST_F(AcmPortOnPty, SetsTheLineUpRaw)
{
    // The device is given as PathRoot::map of the instrument path, not pty.linkPath(), so the test
    // also checks that the mapping reaches the pty.
    AcmPort port(QStringLiteral("sio"), PathRoot::map(QStringLiteral("/dev/ttyACM0")));
    ASSERT_TRUE(port.connect());
    // A second descriptor on the same line reads back what the port set; O_NONBLOCK keeps open
    // from waiting for the line, and O_NOCTTY keeps it from becoming the controlling terminal.
    const int fd = ::open(QFile::encodeName(pty.linkPath()).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    termios settings;
    ASSERT_EQ(tcgetattr(fd, &settings), 0);
    ::close(fd);
    // Raw input: only IGNPAR is set, so there is no CR/NL translation and no software flow
    // control.
    EXPECT_EQ(settings.c_iflag, tcflag_t(IGNPAR));
    EXPECT_EQ(settings.c_oflag, 0u);
    EXPECT_EQ(settings.c_lflag, 0u);
    // A pty keeps every control flag but parity enable, which it always clears.
    const tcflag_t line = CSIZE | PARODD | CREAD | CLOCAL | CRTSCTS;
    EXPECT_EQ(settings.c_cflag & line, tcflag_t(CS8 | PARODD | CREAD | CLOCAL | CRTSCTS));
    // VMIN 1 with VTIME 0 makes a read wait for at least one byte, with no timer between bytes.
    EXPECT_EQ(settings.c_cc[VMIN], 1);
    EXPECT_EQ(settings.c_cc[VTIME], 0);
}

TEST_F(AcmPortOnPty, CarriesBytesBothWaysAcrossTheEndOfTheSendRing)
{
    AcmPort port(QStringLiteral("sio"), pty.linkPath());
    ASSERT_TRUE(port.connect());

    // Most of the ring first, then bytes that wrap around its end.
    const QByteArray filler(PortWriter::RING_SIZE - 10, 'x');
    port.writer.enqueue(filler.constData(), int(filler.size()));
    EXPECT_EQ(readBytes(pty.masterFd(), int(filler.size())), filler);
    // The write position now sits 10 bytes before the end of the ring, so of these 20 bytes, 10
    // land at its end and 10 at its start.
    QByteArray wrapping;
    for (int i = 0; i < 20; ++i)
        wrapping.append(char('a' + i));
    port.writer.enqueue(wrapping.constData(), int(wrapping.size()));
    EXPECT_EQ(readBytes(pty.masterFd(), 20), wrapping);

    // NUL, escape, 0xFF, LF and CR must all come through unchanged, which only a raw line allows.
    ASSERT_TRUE(writeBytes(pty.masterFd(), bytesOf({0x00, 0x1B, 0xFF, 0x0A, 0x0D})));
    for (const int expected : {0x00, 0x1B, 0xFF, 0x0A, 0x0D})
        EXPECT_EQ(port.reader.dequeInput(), expected);
    // 409 is the code the hang-up cases below expect for a port named "sio".
    EXPECT_EQ(faultCount(log, 409), 0);
}

TEST_F(AcmPortOnPty, ReceivesOnADescriptorNumberedAbove1023)
{
    // Occupy every descriptor below 1030 so that the port and its wake-up get higher ones, as in
    // a program with many files open.
    rlimit files{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &files), 0);
    const rlimit saved = files;
    // The soft limit is raised to at most 2048, so there must be room above 1030 for the port's
    // own descriptors.
    if (files.rlim_max < 1100)
        GTEST_SKIP() << "the descriptor limit is below 1100";
    files.rlim_cur = std::min<rlim_t>(files.rlim_max, 2048);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &files), 0);
    std::vector<int> fillers;
    // Opens /dev/null until a descriptor numbered 1030 or more comes back, or an open fails.
    for (int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC); fd >= 0 && fd < 1030;
         fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC))
        fillers.push_back(fd);
    {
        AcmPort port(QStringLiteral("sio"), pty.linkPath());
        ASSERT_TRUE(port.connect());
        ASSERT_TRUE(writeBytes(pty.masterFd(), bytesOf({0x1B, 0x80, 0x03})));
        for (const int expected : {0x1B, 0x80, 0x03})
            EXPECT_EQ(port.reader.dequeInput(), expected);
        // The reader is stopped inside the scope, while the low descriptors are still taken.
        port.reader.stop();
    }
    // The fillers are released and the limit is put back so that later tests in the same process
    // see the original limit.
    for (const int fd : fillers)
        ::close(fd);
    setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(faultCount(log, 409), 0);
}

TEST_F(AcmPortOnPty, ABusyLineDelaysBytesWithoutAFault)
{
    // Threads are counted from here on, so the port's threads and the sender thread below all
    // count as new.
    const NewThreadsCpu newThreads;
    AcmPort port(QStringLiteral("sio"), pty.linkPath());
    ASSERT_TRUE(port.connect());
    // Far more than the pty and the ring hold together: the writer must wait for the board.
    QByteArray bytes;
    for (int i = 0; i < 200000; ++i)
        bytes.append(char(i % 26 + 'a'));
    // enqueue returns only after all 100000 bytes are taken, and nothing reads the master yet, so
    // it runs on its own thread.
    std::thread sender([&] { port.writer.enqueue(bytes.constData(), int(bytes.size()) / 2); });
    std::this_thread::sleep_for(200ms);
    // After the first 200 ms the pty and the ring are full, and the next 200 ms must cost the new
    // threads under 40 ms of CPU.
    const double cpuBefore = newThreads.ms();
    std::this_thread::sleep_for(200ms);
    EXPECT_LT(newThreads.ms() - cpuBefore, 40.0) << "the writer spins on a full line";
    // Reading from the master drains the line, which lets the blocked enqueue finish before the
    // join.
    const QByteArray received = readBytes(pty.masterFd(), int(bytes.size()) / 2);
    sender.join();
    EXPECT_EQ(received, bytes.left(bytes.size() / 2));
    EXPECT_EQ(faultCount(log, 409), 0);
    EXPECT_FALSE(FaultHandler::Instance()->has_faulted());
}

TEST_F(AcmPortOnPty, DestroyingAConnectedPortIsQuick)
{
    QElapsedTimer timer;
    {
        AcmPort port(QStringLiteral("sio"), pty.linkPath());
        ASSERT_TRUE(port.connect());
        std::this_thread::sleep_for(50ms);
        // The timer starts just before the scope closes, so it measures only the port's
        // destruction.
        timer.start();
    }
    EXPECT_LT(timer.elapsed(), 300);
}

// A board that goes away: one fault from the reader, one per failing episode from the writer,
// each with its board's code, and no thread spinning on the dead line.
struct HangUpCase {
    const char* portName;
    // The fault code this board is expected to raise.
    int fault;
};

// gtest builds each case's name from this printout; an empty name would be no name at all, so
// "devicePath" is printed instead.
void PrintTo(const HangUpCase& c, std::ostream* os) { *os << (c.portName[0] ? c.portName : "devicePath"); }

class BoardHangsUp : public AcmPortOnPty, public ::testing::WithParamInterface<HangUpCase> {};

TEST_P(BoardHangsUp, RaisesItsFaultOnceAndGoesQuiet)
{
    // An empty portName names the port by its own device path.
    const QString name = GetParam().portName[0] ? QString::fromLatin1(GetParam().portName) : pty.linkPath();
    const NewThreadsCpu newThreads;
    AcmPort port(name, pty.linkPath());
    ASSERT_TRUE(port.connect());
    std::this_thread::sleep_for(20ms);
    // Closing the master ends the line under the port's reader and writer.
    pty.closeMaster();
    ASSERT_TRUE(waitUntil([&] { return faultCount(log, GetParam().fault) == 1; }));
    const double cpuBefore = newThreads.ms();
    std::this_thread::sleep_for(300ms);
    EXPECT_LT(newThreads.ms() - cpuBefore, 30.0) << "a port thread spins on the dead line";
    EXPECT_EQ(faultCount(log, GetParam().fault), 1);
    EXPECT_EQ(FaultHandler::Instance()->get_last_fault_code(), e_fault(GetParam().fault));

    // A send after the hang-up brings the writer's fault, the second fault in the count; a send
    // straight after it belongs to the same failing episode and adds none.
    const QByteArray bytes(100, 'x');
    port.writer.enqueue(bytes.constData(), int(bytes.size()));
    ASSERT_TRUE(waitUntil([&] { return faultCount(log, GetParam().fault) == 2; }));
    port.writer.enqueue(bytes.constData(), int(bytes.size()));
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(faultCount(log, GetParam().fault), 2);
    // The read's result (0 at end of file) runs straight into the location text.
    const QRegularExpression readDetail(QStringLiteral("^More Info:    : %1: ERROR: read/actual = 1/(0|-1)\\d+:machine/link/PortReader\\.cpp:run$")
                                            .arg(QRegularExpression::escape(name)));
    EXPECT_EQ(log.lines().filter(readDetail).size(), 1) << log.lines().join(u'\n').toStdString();
    // The writer's detail line reports a write result of -1.
    EXPECT_TRUE(log.contains(QStringLiteral("More Info:    : %1: ERROR: wrote = -1: ").arg(name)));
}

// "sio" raises 409, while "motor" and a port named by its path both raise 282.
INSTANTIATE_TEST_SUITE_P(ByPortName, BoardHangsUp,
                         ::testing::Values(HangUpCase{"sio", 409}, HangUpCase{"motor", 282},
                                           HangUpCase{"", 282}),
                         [](const auto& info) { return ::testing::PrintToString(info.param); });

}  // namespace
