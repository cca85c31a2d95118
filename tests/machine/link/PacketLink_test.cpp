// The packet link over a pseudo-terminal: frames out and in, dispatch, a full ring, registry changes.
#include "LinkFixture.h"

#include "boards/PtyPort.h"
#include "support/HangBound.h"
#include "support/LogCapture.h"
#include "support/ScopedRoot.h"
#include "support/StderrCapture.h"
#include "machine/FaultHandler.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <termios.h>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Counts the captured log lines that read exactly "Fault Number: <code>", so each raised fault of
// that code adds one.
int faultCount(const LogCapture& log, int code)
{
    return int(log.lines().count(QStringLiteral("Fault Number: %1").arg(code)));
}

// Members are built in the order declared, so the pseudo-terminal exists before the program link
// is built against it, and the log capture is in place before either can log.
class PacketLinkOnPty : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Clears any fault left over from an earlier test, so checks of the last fault code see
        // only what this test raised.
        FaultHandler::Instance()->clear_fault();
        // If the pseudo-terminal or the link is not up, the test stops here rather than failing
        // later on reads that never complete.
        ASSERT_TRUE(pty.isOpen());
        ASSERT_TRUE(program.connected);
    }
    // The board's end of the line, written and read as raw bytes.
    bool boardWrites(const QByteArray& bytes) { return writeBytes(pty.masterFd(), bytes); }
    // Reads exactly `count` bytes from the board's end, so every test passes the full length of
    // the frames it expects.
    QByteArray boardReads(int count) { return readBytes(pty.masterFd(), count); }

    ScopedRoot root;
    LogCapture log{LogLevel::TRACE};
    PtyPort pty{QStringLiteral("/dev/ttyACM0")};
    ProgramLink program{QStringLiteral("sio")};
};

TEST_F(PacketLinkOnPty, SendingDoublesEveryEscapeButTheFirst)
{
    // Type 0x031B goes out low byte first, so its low byte is an escape inside the frame, as is
    // the first payload byte.
    EXPECT_TRUE(program.send(0x031B, bytesOf({0x1B, 0x05})));
    // Traced: leading 1B stays single, type 1B 03 becomes 1B 1B 03, length 02 00, payload 1B 05
    // becomes 1B 1B 05, nine bytes in all.
    EXPECT_EQ(boardReads(9), bytesOf({0x1B, 0x1B, 0x1B, 0x03, 0x02, 0x00, 0x1B, 0x1B, 0x05}));

    EXPECT_TRUE(program.send(0x0380, QByteArray()));
    // An empty payload still carries the escape, two type bytes and a zero length: five bytes.
    EXPECT_EQ(boardReads(5), bytesOf({0x1B, 0x80, 0x03, 0x00, 0x00}));
}

TEST_F(PacketLinkOnPty, SendingWithDataPutsTheRecordsBytesThenTheData)
{
    // An LCD band: eight bytes of head in the record, 160 bytes of image from elsewhere.
    Packet packet{};
    packet.type = 0x0392;
    packet.length = 168;
    const unsigned char head[] = {0, 0, 20, 0, 8, 0, 16, 0};
    std::copy(std::begin(head), std::end(head), packet.payload);
    // The record's part is length minus data length, 168 - 160 = 8 bytes, so payload[8] lies
    // outside it.
    packet.payload[8] = 0xEE;  // beyond the record's part: must not be sent
    unsigned char image[160];
    // The image cycles through A0 to AF, none of which is an escape, so only the byte set at index
    // 3 gets doubled.
    for (int i = 0; i < 160; ++i)
        image[i] = uint8_t(0xA0 + i % 16);
    image[3] = 0x1B;
    ASSERT_TRUE(program.link->sendPacketWithData(&packet, 160, image));

    // 0xA8 00 is the length 168 low byte first, followed by the eight head bytes taken from the
    // record.
    QByteArray expected = bytesOf({0x1B, 0x92, 0x03, 0xA8, 0x00, 0, 0, 20, 0, 8, 0, 16, 0});
    for (int i = 0; i < 160; ++i) {
        expected.append(char(image[i]));
        if (i == 3)
            expected.append(char(0x1B));
    }
    EXPECT_EQ(boardReads(int(expected.size())), expected);
}

TEST_F(PacketLinkOnPty, FramesLongerThanABoardTakesAreRefused)
{
    Packet packet{};
    packet.type = 0x0390;
    const unsigned char data[8] = {};
    struct Case { int length; int dataLength; };
    // Refused in turn: a length over 1000, a data part longer than the whole length, and a
    // negative data length.
    const Case refused[] = {{1001, 0}, {4, 8}, {4, -1}};
    for (const Case& c : refused) {
        packet.length = uint16_t(c.length);
        EXPECT_FALSE(program.link->sendPacketWithData(&packet, c.dataLength, data)) << c.length << "/" << c.dataLength;
    }
    // Each of the three refusals raises fault 800 once.
    EXPECT_EQ(faultCount(log, 800), 3);
    packet.length = 1000;
    EXPECT_TRUE(program.link->sendPacketWithData(&packet, 8, data));
    // 1005 = escape + two type bytes + two length bytes + 1000 payload bytes; no byte of type,
    // length or zeroed payload is 0x1B, so nothing is doubled.
    EXPECT_EQ(boardReads(1005).size(), 1005);
}

TEST_F(PacketLinkOnPty, ReceivedPacketsGoToTheirReceiversInRegistrationOrder)
{
    std::mutex orderLock;
    QStringList order;
    // Notes its name under the shared lock before recording, so the list shows the order the link
    // called the receivers.
    struct Named : RecordingRecipient {
        Named(const QString& name, std::mutex& lock, QStringList& order) : name(name), lock(lock), order(order) {}
        void receive(int linkId, const Packet* packet) override
        {
            {
                std::lock_guard locker(lock);
                order.append(name);
            }
            RecordingRecipient::receive(linkId, packet);
        }
        QString name;
        std::mutex& lock;
        QStringList& order;
    };
    Named first(QStringLiteral("first"), orderLock, order);
    Named second(QStringLiteral("second"), orderLock, order);
    Named other(QStringLiteral("other"), orderLock, order);
    program.listen(&first, {0x0381});
    program.listen(&second, {0x0381});
    program.listen(&other, {0x0399});

    // The two stray bytes ahead of the escape come before the frame, and the frame is still
    // expected to reach its receivers.
    ASSERT_TRUE(boardWrites(bytesOf({0x00, 0x42, 0x1B, 0x81, 0x03, 0x04, 0x00, 0x01, 0x02, 0x03, 0x04})));
    ASSERT_TRUE(second.waitFor(1));
    // Both waits pass before the order is read, so the list holds both names by then.
    ASSERT_TRUE(first.waitFor(1));
    const auto received = first.received();
    EXPECT_EQ(received[0].linkId, 4);
    EXPECT_EQ(received[0].type, 0x0381);
    EXPECT_EQ(received[0].payload, bytesOf({1, 2, 3, 4}));
    // The link's thread appends under this lock, so the list is read under it too.
    std::lock_guard locker(orderLock);
    // The receiver registered for 0x0399 is never called, as no frame of that type was written.
    EXPECT_EQ(order, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
}

TEST_F(PacketLinkOnPty, MalformedAndSplitFramesOnTheLine)
{
    RecordingRecipient recipient;
    program.listen(&recipient, {0x0380, 0x0381, 0x03C8});

    // E9 03 is 0x03E9, the 1001 that exceeds the limit, so this frame and its 1001 filler bytes
    // yield no packet.
    QByteArray tooLong = bytesOf({0x1B, 0x81, 0x03, 0xE9, 0x03});  // length 1001
    tooLong.append(QByteArray(1001, char(0x55)));
    ASSERT_TRUE(boardWrites(tooLong));
    // 0x0380 is registered here, yet the test expects its empty frame not to be passed on.
    ASSERT_TRUE(boardWrites(bytesOf({0x1B, 0x80, 0x03, 0x00, 0x00})));  // empty 896: dropped
    ASSERT_TRUE(boardWrites(bytesOf({0x1B, 0xC8, 0x03, 0x00, 0x00})));  // empty 968: passed on
    // A frame written in two pieces with a pause between them.
    ASSERT_TRUE(boardWrites(bytesOf({0x1B, 0x81, 0x03, 0x03})));
    // The pause makes the link see the frame's header and its payload in separate reads.
    std::this_thread::sleep_for(50ms);
    // Length 3 takes the next three bytes as they stand, both escapes included, so the expected
    // payload is 1B 1B 09.
    ASSERT_TRUE(boardWrites(bytesOf({0x00, 0x1B, 0x1B, 0x09})));

    ASSERT_TRUE(recipient.waitFor(2));
    // The extra wait gives a late stray packet time to arrive, so the count of exactly two means
    // something.
    std::this_thread::sleep_for(50ms);
    const auto received = recipient.received();
    ASSERT_EQ(received.size(), 2);
    // 0x03C8 arrives first because it was written before the split frame.
    EXPECT_EQ(received[0].type, 0x03C8);
    EXPECT_TRUE(received[0].payload.isEmpty());
    EXPECT_EQ(received[1].type, 0x0381);
    EXPECT_EQ(received[1].payload, bytesOf({0x1B, 0x1B, 0x09}));
}

TEST_F(PacketLinkOnPty, DispatchLogLines)
{
    // Raises the threshold to ALL so the link's dump and dispatch lines reach stderr.
    LogCapture::setThreshold(LogLevel::ALL);
    RecordingRecipient recipient;
    program.listen(&recipient, {0x0381, 0x0382});
    StderrCapture capture;
    // Type 0381 with length 0x14, that is 20 bytes, valued 0 to 19.
    QByteArray frames = bytesOf({0x1B, 0x81, 0x03, 0x14, 0x00});
    for (int i = 0; i < 20; ++i)
        frames.append(char(i));
    // Length 2 makes this frame six bytes after the escape, the size the check below expects not
    // to be dumped.
    frames.append(bytesOf({0x1B, 0x82, 0x03, 0x02, 0x00, 0x07, 0x00}));  // an error report
    frames.append(bytesOf({0x1B, 0x99, 0x03, 0x01, 0x00, 0x07}));  // nobody's type
    frames.append(bytesOf({0x1B, 0x80, 0x03, 0x00, 0x00}));
    frames.append(bytesOf({0x1B, 0xC8, 0x03, 0x00, 0x00}));
    // A last frame for the recipient: once it has come, the link has logged every frame before it.
    frames.append(bytesOf({0x1B, 0x81, 0x03, 0x01, 0x00, 0x2A}));
    ASSERT_TRUE(boardWrites(frames));
    // Three packets reach the recipient: the first 0381, the 0382 and the last 0381.
    ASSERT_TRUE(recipient.waitFor(3));
    const QByteArray text = capture.take();
    // Puts the threshold back to the fixture's level once the output has been taken.
    LogCapture::setThreshold(LogLevel::TRACE);

    // 24 = four header bytes + 20 payload bytes; the line ends after sixteen bytes, at 0b.
    EXPECT_TRUE(text.contains(": sio: (24) 81 03 14 00 00 01 02 03 04 05 06 07 08 09 0a 0b\n")) << text.constData();
    EXPECT_FALSE(text.contains(": sio: ( 6) 82 03"));
    EXPECT_TRUE(text.contains(": sio: call recipient: packet type = 0382\n"));
    // An unregistered type with a payload is logged as illegal.
    EXPECT_TRUE(text.contains(": sio: FAIL: Illegal packet type = 0399\n"));
    // The empty 0380 counts as illegal and the empty 03C8 as legal, matching which one the earlier
    // test saw passed on.
    EXPECT_TRUE(text.contains(": FAIL: Illegal non-payload packet type = 0380\n"));
    EXPECT_TRUE(text.contains(": Legal non-payload packet type = 03c8\n"));
}

TEST_F(PacketLinkOnPty, AFullSendRingRefusesTheFrameWithFault800)
{
    // The line is stopped (as by flow control): the writer thread can pass nothing on. The
    // instrument's link refuses a frame at once when the ring lacks room.
    program.link->setRoomWait(0);
    // Opens the program's end of the line without taking it as controlling terminal and without
    // blocking.
    const int slave = ::open(QFile::encodeName(pty.linkPath()).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(slave, 0);
    // TCOOFF suspends output on the program's end, so nothing queued can reach the board's end.
    ASSERT_EQ(tcflow(slave, TCOOFF), 0);
    // Leaves exactly 100 bytes of room in the send ring.
    ASSERT_TRUE(fillSendRingLeaving(program, 100));

    // 96 payload bytes + 5 framing bytes = 101, one more than the room, and no byte needs
    // doubling.
    EXPECT_FALSE(program.send(0x0390, QByteArray(96, char(0x11))));
    EXPECT_EQ(faultCount(log, 800), 1);
    EXPECT_EQ(FaultHandler::Instance()->get_last_fault_code(), e_fault(800));
    // The detail starts with the usual prefix: line, short file name, function.
    const QRegularExpression detail(QStringLiteral("^More Info:    \\d+:PacketLink\\.cpp:sendPacketWithData: queue full$"));
    EXPECT_EQ(log.lines().filter(detail).size(), 1) << log.lines().join(u'\n').toStdString();
    // 95 + 5 = 100 fits exactly, which leaves the ring with no room at all.
    EXPECT_TRUE(program.send(0x0390, QByteArray(95, char(0x11))));
    EXPECT_FALSE(program.port.writer.canEnqueue(1));

    // Started again, the line carries every queued frame.
    tcflow(slave, TCOON);
    ::close(slave);
    // After the line is resumed the board's end receives a whole ring's worth of bytes.
    EXPECT_EQ(boardReads(PortWriter::RING_SIZE).size(), PortWriter::RING_SIZE);
}

// Given a room wait, a send into a full ring waits for the board's side to take bytes, and is
// refused with fault 800 only when the wait runs out first.
TEST_F(PacketLinkOnPty, ASendWaitsForRoomUpToTheRoomWait)
{
    // Same stopped line as the previous test.
    const int slave = ::open(QFile::encodeName(pty.linkPath()).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(slave, 0);
    ASSERT_EQ(tcflow(slave, TCOOFF), 0);
    // Filling the ring happens with no room wait in force.
    program.link->setRoomWait(0);
    ASSERT_TRUE(fillSendRingLeaving(program, 100));

    program.link->setRoomWait(100);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(program.send(0x0390, QByteArray(96, char(0x11))));
    // The refused send held on for at least the whole 100 ms wait before giving up.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms);
    EXPECT_EQ(faultCount(log, 800), 1);

    // A wait long enough that only a hang would run it out.
    program.link->setRoomWait(HANG_BOUND_MS);
    std::thread restart([&] {
        // Output resumes 50 ms into the send, so the send must wait for the writer to drain the
        // ring to fit its 1005 bytes.
        std::this_thread::sleep_for(50ms);
        tcflow(slave, TCOON);
    });
    EXPECT_TRUE(program.send(0x0390, QByteArray(1000, char(0x11))));
    restart.join();
    // The send that got room in time raised no further fault.
    EXPECT_EQ(faultCount(log, 800), 1);
    ::close(slave);
    // Everything that was in the ring (ring size minus the 100 left free) plus the 1005-byte
    // frame; the refused frame added nothing.
    EXPECT_EQ(boardReads(PortWriter::RING_SIZE - 100 + 1005).size(), PortWriter::RING_SIZE - 100 + 1005);
}

TEST_F(PacketLinkOnPty, HandlersChangeWhilePacketsArrive)
{
    RecordingRecipient churned;
    RecordingRecipient steady;
    program.listen(&steady, {0x0383});
    constexpr int FRAMES = 2000;
    std::thread board([&] {
        for (int i = 0; i < FRAMES; ++i)
            boardWrites(bytesOf({0x1B, 0x81, 0x03, 0x01, 0x00, i & 0x7f}));
        // A final 0x0383 frame for the steady receiver marks the end of the board's writes.
        boardWrites(bytesOf({0x1B, 0x83, 0x03, 0x01, 0x00, 0x01}));
    });
    QList<int> churnTypes = {0x0381, 0x0384};
    int rounds = 0;
    // Registers and removes the churned receiver over and over until the marker arrives, with a
    // cap on rounds so the loop cannot run forever.
    while (steady.count() == 0 && rounds < 100000) {
        program.link->setHandler(&churned, &churnTypes);
        program.link->setHandler(nullptr, &churnTypes);
        ++rounds;
    }
    board.join();
    EXPECT_TRUE(steady.waitFor(1));
    // At most one delivery per 0x0381 frame written, however the registrations interleaved.
    EXPECT_LE(churned.count(), FRAMES);
    for (const auto& packet : churned.received())
        EXPECT_EQ(packet.type, 0x0381);

    // After the churn, a registration still takes effect and a removal still holds.
    program.link->setHandler(&churned, &churnTypes);
    // Counts before the check so only the new delivery is measured.
    const int before = churned.count();
    ASSERT_TRUE(boardWrites(bytesOf({0x1B, 0x84, 0x03, 0x01, 0x00, 0x02})));
    EXPECT_TRUE(churned.waitFor(before + 1));
    program.link->setHandler(nullptr, &churnTypes);
    // The 0x0383 frame after the 0x0384 one lets the steady receiver's wait show that the link has
    // handled the 0x0384 frame.
    ASSERT_TRUE(boardWrites(bytesOf({0x1B, 0x84, 0x03, 0x01, 0x00, 0x03, 0x1B, 0x83, 0x03, 0x01, 0x00, 0x02})));
    EXPECT_TRUE(steady.waitFor(2));
    EXPECT_EQ(churned.count(), before + 1);
}

TEST_F(PacketLinkOnPty, RemovalWaitsUntilNoDispatchCanStillCallTheReceiver)
{
    // Stays inside `receive` until the test lets it go.
    struct Held : PacketRecipient {
        // Signals that the call has started, then blocks until the test sets `released`.
        void receive(int, const Packet*) override
        {
            std::unique_lock locker(lock);
            entered = true;
            changed.notify_all();
            changed.wait(locker, [this] { return released; });
        }
        std::mutex lock;
        std::condition_variable changed;
        bool entered = false;
        bool released = false;
    } held;
    QList<int> types = {0x0381};
    program.link->setHandler(&held, &types);
    ASSERT_TRUE(boardWrites(bytesOf({0x1B, 0x81, 0x03, 0x01, 0x00, 0x01})));
    {
        std::unique_lock locker(held.lock);
        // Waits, within the hang bound, until the link's thread is inside `receive`.
        ASSERT_TRUE(held.changed.wait_for(locker, std::chrono::milliseconds(HANG_BOUND_MS), [&] { return held.entered; }));
    }

    std::atomic<bool> removed{false};
    // The removal runs on its own thread because it is expected to block while `receive` is still
    // running.
    std::thread remover([&] {
        program.link->setHandler(nullptr, &types);
        removed = true;
    });
    // 100 ms gives a removal that does not wait time to return and be caught.
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(removed) << "the removal returned while the receiver was still being called";
    {
        std::lock_guard locker(held.lock);
        held.released = true;
    }
    // Releasing the receiver lets the dispatch finish, after which the removal can return.
    held.changed.notify_all();
    remover.join();
    EXPECT_TRUE(removed);
}

TEST_F(PacketLinkOnPty, AReceiverMayRemoveReceiversFromInsideItsCall)
{
    // Removes every receiver of its type on its first packet.
    struct Leaving : RecordingRecipient {
        explicit Leaving(PacketLink& link) : link(link) {}
        // Records first, then removes every receiver of the packet's type from within the link's
        // own call.
        void receive(int linkId, const Packet* packet) override
        {
            RecordingRecipient::receive(linkId, packet);
            QList<int> types = {packet->type};
            link.setHandler(nullptr, &types);
        }
        PacketLink& link;
    } leaving(*program.link);
    RecordingRecipient marker;
    program.listen(&leaving, {0x0381});
    program.listen(&marker, {0x0383});

    // Two 0x0381 frames: only the first should reach the receiver, as it has removed itself by the
    // second.
    ASSERT_TRUE(boardWrites(bytesOf({0x1B, 0x81, 0x03, 0x01, 0x00, 0x01, 0x1B, 0x81, 0x03, 0x01, 0x00, 0x02})));
    ASSERT_TRUE(boardWrites(bytesOf({0x1B, 0x83, 0x03, 0x01, 0x00, 0x03})));
    // The 0x0383 frame arriving shows the link's thread went on after the removal from within
    // `receive`.
    EXPECT_TRUE(marker.waitFor(1)) << "the link's thread stopped inside the receiver";
    EXPECT_EQ(leaving.count(), 1);
}

TEST_F(PacketLinkOnPty, ActuatorTraceShowsTheRecordsBytesThenTheData)
{
    Packet packet{};
    packet.type = 0x0395;
    packet.length = 4;
    packet.payload[0] = 0x11;
    packet.payload[1] = 0x22;
    // Length 4 minus 2 data bytes leaves a two-byte record part, so payload[2] falls outside it.
    packet.payload[2] = 0xEE;  // beyond the record's part: neither sent nor shown
    const unsigned char data[2] = {0xA1, 0xB2};
    StderrCapture console;
    ASSERT_TRUE(program.link->sendPacketWithData(&packet, 2, data));
    const QByteArray text = console.take();
    // 8 = two type bytes + two length bytes + two record bytes + two data bytes; the escape is not
    // part of the dump.
    EXPECT_TRUE(text.contains(": data/size =  95 03 04 00 11 22 a1 b2/8\"")) << text.constData();
}

TEST(PacketLink, ASendOnAPortThatNeverOpenedIsRefusedAtOnce)
{
    ScopedRoot root;
    LogCapture log{LogLevel::TRACE};
    FaultHandler::Instance()->clear_fault();
    // No pseudo-terminal is made for this device path, so the link cannot connect.
    ProgramLink program(QStringLiteral("sio"), QStringLiteral("/dev/ttyACM7"));
    ASSERT_FALSE(program.connected);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < 20; ++i)
        EXPECT_FALSE(program.send(0x0390, QByteArray(500, char(0x11))));
    // Twenty refusals well under a second show that no send waits for room on an unconnected port.
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_EQ(FaultHandler::Instance()->get_last_fault_code(), e_fault(800));
    EXPECT_EQ(faultCount(log, 800), 20);
    const QRegularExpression detail(QStringLiteral("^More Info:    \\d+:PacketLink\\.cpp:sendPacketWithData: port not connected$"));
    // Every refusal, not just the first, logs both the fault and its detail.
    EXPECT_EQ(log.lines().filter(detail).size(), 20);
}

}  // namespace
