// The send and receive rings of a serial port, without a device behind them.
#include "machine/link/AcmPort.h"
#include "machine/link/PortReader.h"
#include "machine/link/PortWriter.h"

#include "support/StderrCapture.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The three bytes occupy four ring slots because the escape is doubled, so room remains for
// RING_SIZE - 4 and no more.
TEST(PortWriter, OnlyTheMultiByteEnqueueDoublesEscapeBytes)
{
    PortWriter writer(QStringLiteral("sio"));
    const unsigned char bytes[] = {0x01, 0x1B, 0x02};
    writer.enqueue(bytes, 3);
    EXPECT_TRUE(writer.canEnqueue(PortWriter::RING_SIZE - 4));
    EXPECT_FALSE(writer.canEnqueue(PortWriter::RING_SIZE - 3));
    // The single-byte enqueue stores the escape once, taking the used count from four to five.
    writer.enqueue(char(0x1B));
    EXPECT_TRUE(writer.canEnqueue(PortWriter::RING_SIZE - 5));
    EXPECT_FALSE(writer.canEnqueue(PortWriter::RING_SIZE - 4));
}

TEST(PortWriter, AFullRingWithoutAWriterThreadHasNoRoom)
{
    PortWriter writer(QStringLiteral("sio"));
    const std::vector<unsigned char> bytes(PortWriter::RING_SIZE, 0x55);
    writer.enqueue(bytes.data(), int(bytes.size()));
    // With no writer thread draining it, a full ring has no room even for one byte, though a
    // zero-byte check still passes.
    EXPECT_FALSE(writer.canEnqueue(1));
    EXPECT_TRUE(writer.canEnqueue(0));
}

TEST(PortWriter, StopReleasesASenderWaitingOnAFullRing)
{
    PortWriter writer(QStringLiteral("sio"));
    // Ten bytes more than the ring holds, so the sender must block partway.
    const std::vector<unsigned char> bytes(PortWriter::RING_SIZE + 10, 0x55);
    std::atomic<bool> returned{false};
    std::thread sender([&] {
        writer.enqueue(bytes.data(), int(bytes.size()));
        returned = true;
    });
    std::this_thread::sleep_for(100ms);
    // After 100 ms the sender is still blocked on the full ring.
    EXPECT_FALSE(returned.load());
    writer.stop();
    sender.join();
    EXPECT_TRUE(returned.load());
    // Once stopped, the writer has nothing left to hand out.
    EXPECT_EQ(writer.canDequeue(), 0);
}

// The dump of the writer is the link's: each byte a blank and two lowercase digits, appended.
TEST(PortWriter, ByteToHexAppendsABlankAndTwoLowercaseDigits)
{
    const struct {
        unsigned char byte;
        const char* text;
    } cases[] = {{0x00, " 00"}, {0x09, " 09"}, {0x0a, " 0a"}, {0x1b, " 1b"}, {0x90, " 90"}, {0xa5, " a5"}, {0xff, " ff"}};
    QByteArray all;
    QByteArray expected;
    for (const auto& c : cases) {
        QByteArray text("x");
        PortWriter::byteToHex(&text, &c.byte);
        EXPECT_EQ(text, QByteArray("x") + c.text) << int(c.byte);
        // Feeding all bytes into one array checks that each call appends rather than replaces.
        PortWriter::byteToHex(&all, &c.byte);
        expected += c.text;
    }
    EXPECT_EQ(all, expected);
}

TEST(PortReader, HandsOutBytesAsUnsignedValues)
{
    PortReader reader(QStringLiteral("sio"));
    reader.enqueInput(0xFF);
    reader.enqueInput(0x00);
    // 0xFF comes back as 255, not as -1, which the later tests show is what a stopped reader
    // returns.
    EXPECT_EQ(reader.dequeInput(), 255);
    EXPECT_EQ(reader.dequeInput(), 0);
}

TEST(PortReader, AfterStopNothingMoreIsHandedOut)
{
    PortReader reader(QStringLiteral("sio"));
    reader.enqueInput(0x42);
    reader.stop();
    // The byte queued before the stop is not handed out: the read returns -1.
    EXPECT_EQ(reader.dequeInput(), -1);
}

TEST(PortReader, StopReleasesBothSidesOfTheRing)
{
    PortReader reader(QStringLiteral("sio"));
    std::atomic<int> consumed{0};
    // The consumer blocks on the empty ring until the stop releases it with -1.
    std::thread consumer([&] { consumed = reader.dequeInput(); });
    std::this_thread::sleep_for(50ms);
    reader.stop();
    consumer.join();
    EXPECT_EQ(consumed.load(), -1);

    PortReader full(QStringLiteral("sio"));
    std::atomic<bool> returned{false};
    std::thread producer([&] {
        // RING_SIZE + 1 bytes, one more than fits, so the producer blocks on the last one.
        for (int i = 0; i <= PortReader::RING_SIZE; ++i)
            full.enqueInput(uint8_t(i));
        returned = true;
    });
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(returned.load());
    full.stop();
    producer.join();
    EXPECT_TRUE(returned.load());
}

TEST(AcmPort, AMissingDeviceDoesNotConnect)
{
    StderrCapture capture;
    AcmPort port(QStringLiteral("sio"), QStringLiteral("/nonexistent/ttyACM9"));
    // Connecting to a missing device fails and leaves the port unconnected; the error output names
    // the path.
    EXPECT_FALSE(port.connect());
    EXPECT_FALSE(port.connected());
    EXPECT_TRUE(capture.take().contains("/nonexistent/ttyACM9"));
}

TEST(AcmPort, GetNameAnswersTheDevicePathNotThePortName)
{
    StderrCapture capture;
    AcmPort unset(QStringLiteral("sio"));
    // With no device given, the name is empty until a device is set.
    EXPECT_EQ(unset.getName(), QString());
    unset.setDevice(QStringLiteral("/dev/ttyACM1"));
    EXPECT_EQ(unset.getName(), QStringLiteral("/dev/ttyACM1"));
    AcmPort given(QStringLiteral("motor"), QStringLiteral("/dev/ttyACM2"));
    EXPECT_EQ(given.getName(), QStringLiteral("/dev/ttyACM2"));
}

TEST(AcmPort, DestroyingAPortThatNeverOpenedIsQuickAndReportsTheFailedClose)
{
    StderrCapture capture;
    QElapsedTimer timer;
    timer.start();
    {
        AcmPort port(QStringLiteral("sio"));
        port.connect();
    }
    // A port whose connect never succeeded is destroyed within half a second and reports its
    // failed close on stderr.
    EXPECT_LT(timer.elapsed(), 500);
    EXPECT_TRUE(capture.take().contains("AcmPort destructor:"));
}

}  // namespace
