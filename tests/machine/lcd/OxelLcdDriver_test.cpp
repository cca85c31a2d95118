// The LCD driver on a link: set-up packets, band updates, contrast and bias, captures, pauses.
#include "LcdBoardFixture.h"

#include "machine/DebugPrintCapture.h"
#include "support/HangBound.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <cstring>
#include <fcntl.h>
#include <termios.h>

namespace {

using Sent = RecordingLcdBoard::Sent;

int faultCount(const LogCapture& log, int code)
{
    // Counts log lines equal to the fault text, so a line with more on it is not counted.
    return int(log.lines().count(QStringLiteral("Fault Number: %1").arg(code)));
}

// Waits until the log shows `count` faults of `code`; the reply that raises one arrives on the
// link's thread.
bool waitForFaults(const LogCapture& log, int code, int count)
{
    // Polls every 10 ms up to the hang bound. It is true only if the count ends exactly at
    // `count`, so a surplus fault fails too.
    for (int i = 0; i < HANG_BOUND_MS / 10 && faultCount(log, code) < count; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return faultCount(log, code) == count;
}

// A plane's pixels as a picture row by row, for comparing with a PNG file.
bool pictureShowsPlane(const QImage& picture, const LcdImage& plane)
{
    // QImage::pixel takes the column first, while the plane takes the row first.
    if (picture.size() != QSize(LcdImage::WIDTH, LcdImage::HEIGHT))
        return false;
    for (int row = 0; row < LcdImage::HEIGHT; ++row)
        for (int column = 0; column < LcdImage::WIDTH; ++column)
            if ((qGray(picture.pixel(column, row)) < 128) != bool(plane.getPixel(row, column)))
                return false;
    return true;
}

TEST(OxelLcdStart, InitSendsTheTwoCommandsThenReadsTheContrast)
{
    ScopedRoot root;
    LcdRig rig;
    ASSERT_TRUE(rig.program.connected);
    // The contrast query made during init is answered with the word 200.
    rig.board.answerQueries(words({200}));
    EXPECT_EQ(rig.lcd.captureCount, 0);
    EXPECT_TRUE(rig.lcd.init(&rig.prefs, &rig.lang));
    EXPECT_EQ(rig.lcd.contrast.load(), 200);
    const QList<Sent> packets = rig.sent();
    // Init sends exactly three packets in this order, and each has no payload.
    EXPECT_EQ(rig.board.types(), (QList<uint16_t>{0x0391, 0x03AA, 0x0399}));
    for (const Sent& p : packets)
        EXPECT_TRUE(p.payload.isEmpty());
    // After init no window is open, display mode is 1, and drawing goes to plane 1.
    EXPECT_EQ(rig.lcd.windepth, 0);
    EXPECT_EQ(rig.lcd.displayMode, 1);
    EXPECT_EQ(rig.lcd.currentPlane, rig.lcd.plane1);
}

TEST(OxelLcdStart, WithoutAReplyTheContrastStepsFromTheDefault)
{
    ScopedRoot root;
    LcdRig rig;
    ASSERT_TRUE(rig.program.connected);
    // Queries now go unanswered, so the contrast read at init fails.
    rig.board.answerQueries(std::nullopt);
    int waitedMs = 0;
    rig.lcd.setSleepFunction([&waitedMs](int ms) { waitedMs += ms; });
    rig.lcd.init(&rig.prefs, &rig.lang);
    EXPECT_EQ(rig.lcd.contrast.load(), OxelLcd::DEFAULT_CONTRAST);
    // The unanswered query spends 500 ms in waits before giving up.
    EXPECT_EQ(waitedMs, 500);
    rig.sync();
    rig.board.forget();
    rig.lcd.incContrast();
    const QList<Sent> packets = rig.sent();
    // A step sends the new value and then queries it back, even when no reply will come.
    ASSERT_EQ(packets.size(), 2);
    EXPECT_EQ(packets[0].type, 0x0398);
    EXPECT_EQ(packets[0].payload, words({185}));
    EXPECT_EQ(packets[1].type, 0x0399);
}

TEST_F(LcdOnBoard, UpdateWithNothingDrawnSendsOnlyTheDisplayMode)
{
    lcd.update();
    const QList<Sent> packets = sent();
    ASSERT_EQ(packets.size(), 1);
    EXPECT_EQ(packets[0].type, 0x03AC);
    // The mode packet carries the driver's display mode 1 as one word.
    EXPECT_EQ(packets[0].payload, words({1}));
}

TEST_F(LcdOnBoard, OnePixelSendsItsBandOnceWithTheBandsWordsAndBytes)
{
    lcd.plane1->setPixel(9, 0, 1);
    lcd.update();
    QList<Sent> packets = sent();
    ASSERT_EQ(packets.size(), 2);
    EXPECT_EQ(packets[0].type, 0x03AC);
    EXPECT_EQ(packets[1].type, 0x0392);
    QByteArray band(160, '\0');
    band[20] = char(0x80);  // row 9 is the band's second row
    // The band's third word is its first row, 8, and the fourth is 16, the row after it. The 160
    // bytes are 8 rows of 20, and row 9, column 0 is the 0x80 bit of byte 20.
    EXPECT_EQ(packets[1].payload, words({0, 20, 8, 16}) + band);

    board.forget();
    lcd.update();
    // After the first update the shadow holds the band, so only the mode packet goes out.
    EXPECT_EQ(sent().size(), 1);  // the shadow now holds the band
}

TEST_F(LcdOnBoard, PlaneTwoBandsFollowEveryPlaneOneBand)
{
    lcd.plane2->setPixel(0, 5, 1);
    lcd.plane1->setPixel(159, 159, 1);
    lcd.plane1->setPixel(70, 3, 1);
    lcd.update();
    const QList<Sent> packets = sent();
    ASSERT_EQ(packets.size(), 4);
    // Plane 1 bands go out in row order, 64 for row 70 and 152 for row 159. The plane 2 band comes
    // after them.
    EXPECT_EQ(bandRows(packets, 0x0392), (QList<int>{64, 152}));
    EXPECT_EQ(packets[3].type, 0x03AB);
    EXPECT_EQ(packets[3].payload.left(8), words({0, 20, 0, 8}));
    // Byte 8 of the payload is the band's first byte: column 5 of row 0 is mask 0x04.
    EXPECT_EQ(uint8_t(packets[3].payload[8]), 0x04);
}

TEST_F(LcdOnBoard, OnlyTheBandsAFillTouchesAreSent)
{
    struct Case {
        int top;
        int bottom;
        QList<int> rows;
    };
    const Case cases[] = {
        {0, 1, {0}},
        {7, 9, {0, 8}},
        {8, 16, {8}},
        {150, 160, {144, 152}},
        {0, 160, {0, 8, 16, 24, 32, 40, 48, 56, 64, 72, 80, 88, 96, 104, 112, 120, 128, 136, 144, 152}},
    };
    for (const Case& c : cases) {
        // Clearing and updating first makes the shadow blank, so only the fill's bands differ.
        lcd.clear();
        lcd.update();
        forgetSent();
        lcd.fill_lcdwin(c.top, 30, c.bottom, 31, 0xFF);
        lcd.update();
        const QList<Sent> packets = sent();
        // Rows 7 and 8 fall in bands 0 and 8, and rows 150 to 159 in bands 144 and 152.
        EXPECT_EQ(bandRows(packets, 0x0392), c.rows) << c.top << ".." << c.bottom;
        EXPECT_TRUE(bandRows(packets, 0x03AB).isEmpty());
    }
    // A change undone before the update sends nothing.
    lcd.clear();
    lcd.update();
    forgetSent();
    lcd.fill_lcdwin(20, 0, 30, 160, 0xFF);
    lcd.fill_lcdwin(20, 0, 30, 160, 0x00);
    lcd.update();
    // Black and then white again leaves the plane equal to the shadow: only the mode packet is
    // sent.
    EXPECT_EQ(sent().size(), 1);
}

// The send ring refuses bands part way through an update: the refused ones are sent at the next
// update, the ones the board got are not sent again.
TEST_F(LcdOnBoard, BandsTheLinkRefusedAreSentAtTheNextUpdate)
{
    // What the set-up sent has left the ring before the line is stopped, so the ring holds only
    // what the test puts in it.
    for (int i = 0; i < HANG_BOUND_MS / 10 && !program.port.writer.canEnqueue(PortWriter::RING_SIZE); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The ring must be empty, so its free room is known exactly.
    ASSERT_TRUE(program.port.writer.canEnqueue(PortWriter::RING_SIZE));
    // As on the instrument, a band without room in the ring is refused at once.
    program.link->setRoomWait(0);
    const int slave = ::open(QFile::encodeName(board.link.linkPath()).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(slave, 0);
    // Output on the line is held with TCOOFF, so bytes put in the ring stay there until TCOON.
    ASSERT_EQ(tcflow(slave, TCOOFF), 0);
    // Leave room for the mode packet (7 bytes) and five bands (173 bytes each, no escapes).
    const int room = 7 + 5 * 173;
    ASSERT_TRUE(fillSendRingLeaving(program, room));

    lcd.fill_lcdwin(0, 0, 160, 160, 0xFF);
    lcd.update();
    // Five of the twenty bands fit, and each of the fifteen refused bands raises fault 800.
    EXPECT_EQ(faultCount(log, 800), 15);
    ASSERT_EQ(tcflow(slave, TCOON), 0);
    ::close(slave);
    // Waits until the ring has drained, so every band it took has reached the board.
    for (int i = 0; i < HANG_BOUND_MS / 10 && !program.port.writer.canEnqueue(PortWriter::RING_SIZE); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    QList<Sent> packets = sent();
    EXPECT_EQ(bandRows(packets, 0x0392), (QList<int>{0, 8, 16, 24, 32}));

    board.forget();
    lcd.update();
    packets = sent();
    // Only the refused bands differ from the shadow, so only they are sent now.
    EXPECT_EQ(bandRows(packets, 0x0392),
              (QList<int>{40, 48, 56, 64, 72, 80, 88, 96, 104, 112, 120, 128, 136, 144, 152}));
    board.forget();
    lcd.update();
    // Everything has reached the board, so a third update sends only the mode packet.
    EXPECT_EQ(sent().size(), 1);
}

TEST_F(LcdOnBoard, QueriesAnswerTheWordOfAReplyOfTwoBytesOrMore)
{
    struct Case {
        QByteArray reply;
        unsigned expected;
    };
    const Case cases[] = {
        {QByteArray("\xB4\x00", 2), 180},
        {QByteArray("\x34\x12\x99", 3), 0x1234},
    };
    for (const Case& c : cases) {
        board.answerQueries(c.reply);
        // The word comes from the first two bytes, little-endian; a third byte (0x99) is ignored.
        // Both the returned and the stored value take it.
        EXPECT_EQ(lcd.get_lcd_contrast(), c.expected);
        EXPECT_EQ(lcd.contrast.load(), c.expected);
        EXPECT_EQ(lcd.get_lcd_bias(), c.expected);
        EXPECT_EQ(lcd.bias.load(), c.expected);
    }
    const QList<Sent> packets = sent();
    // One empty query for contrast and one for bias in each of the two cases.
    EXPECT_EQ(packets.size(), 4);
    for (const Sent& p : packets)
        EXPECT_TRUE(p.payload.isEmpty());
    EXPECT_EQ(faultCount(log, 800), 0);
}

TEST_F(LcdOnBoard, RepliesShorterThanAWordAreRefusedWithFault800)
{
    countWaits();
    // Known values, so it can be seen that a short reply stores nothing.
    lcd.contrast = 190;
    lcd.bias = 7;
    // The link drops an empty reply frame itself; one byte reaches the receiver.
    struct Case {
        QByteArray reply;
        int faultsPerQuery;
    };
    // An empty reply raises no fault, as the link drops it; a one-byte reply raises one fault per
    // query.
    const Case cases[] = {{QByteArray(), 0}, {QByteArray("\x55", 1), 1}};
    int faults = 0;
    for (const Case& c : cases) {
        board.answerQueries(c.reply);
        waitedMs = 0;
        EXPECT_EQ(lcd.get_lcd_contrast(), OxelLcd::NO_REPLY);
        // A short reply does not end the wait: the full 500 ms passes.
        EXPECT_EQ(waitedMs.load(), 500);
        faults += c.faultsPerQuery;
        EXPECT_TRUE(waitForFaults(log, 800, faults));
        EXPECT_EQ(lcd.get_lcd_bias(), OxelLcd::NO_REPLY);
        faults += c.faultsPerQuery;
        EXPECT_TRUE(waitForFaults(log, 800, faults));
        // Nothing of the short reply was stored.
        EXPECT_EQ(lcd.contrast.load(), 190);
        EXPECT_EQ(lcd.bias.load(), 7);
        EXPECT_FALSE(lcd.responseReceived.load());
        // Both queries are at the board before the next case changes its reply.
        forgetSent();
    }
    // A reply without payload handed to the receiver all the same.
    Packet empty{};
    empty.type = OxelLcd::QUERY_CONTRAST;
    // A reply delivered straight to the receiver with no payload raises one more fault 800 and is
    // not taken as an answer.
    lcd.recipient->receive(4, &empty);
    EXPECT_EQ(faultCount(log, 800), faults + 1);
    EXPECT_FALSE(lcd.responseReceived.load());
}

TEST_F(LcdOnBoard, AQueryWithoutReplyFailsAfterHalfASecond)
{
    board.answerQueries(std::nullopt);
    countWaits();
    lcd.contrast = 190;
    DebugPrintCapture prints;
    EXPECT_EQ(lcd.get_lcd_contrast(), OxelLcd::NO_REPLY);
    const QString printed = prints.take();
    EXPECT_EQ(waitedMs.load(), 500);
    // On timeout the driver prints a fail message with the time left and logs the method that
    // waited.
    EXPECT_TRUE(printed.contains(QStringLiteral(": lcd: FAIL (0 ms remaining)")));
    EXPECT_EQ(lcd.contrast.load(), 190);
    EXPECT_TRUE(log.contains(QStringLiteral("OxelLcd::waitForResponse(lcd)")));
}

TEST_F(LcdOnBoard, AReplyWithNoQueryPendingUpdatesTheValueButAnswersNoLaterQuery)
{
    board.link.send(0x0399, words({190}));
    // Polls, as the reply is handled on the link's thread.
    for (int i = 0; i < HANG_BOUND_MS / 10 && lcd.contrast.load() != 190; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(lcd.contrast.load(), 190);
    board.answerQueries(std::nullopt);
    countWaits();
    // An earlier unsolicited reply does not answer a later query.
    EXPECT_EQ(lcd.get_lcd_contrast(), OxelLcd::NO_REPLY);
}

TEST_F(LcdOnBoard, ContrastStepsStayWithinTheirRange)
{
    struct Case {
        int held;
        bool up;
        int sentValue;
    };
    // A board that reads back a value outside the range (0, or above it) gets a value within it.
    const Case cases[] = {{218, true, 220}, {220, true, 220}, {180, true, 185}, {143, false, 140},
                          {140, false, 140}, {180, false, 175}, {0, true, 140}, {0, false, 140},
                          {100, true, 140}, {300, false, 220}, {300, true, 220}, {65535, false, 220}};
    for (const Case& c : cases) {
        board.answerQueries(words({c.held}));
        // The held value is read from the board first, so the step starts from it.
        ASSERT_EQ(lcd.get_lcd_contrast(), unsigned(c.held));
        // The board echoes the value to be sent, so the query after the set reads it back into
        // contrast.
        board.answerQueries(words({c.sentValue}));
        board.forget();
        c.up ? lcd.incContrast() : lcd.decContrast();
        const QList<Sent> packets = sent();
        ASSERT_EQ(packets.size(), 2);
        EXPECT_EQ(packets[0].type, 0x0398);
        EXPECT_EQ(packets[0].payload, words({c.sentValue})) << c.held << (c.up ? " up" : " down");
        EXPECT_EQ(packets[1].type, 0x0399);
        EXPECT_EQ(lcd.contrast.load(), c.sentValue);
    }
    // Set values are cut to 16 bits.
    board.forget();
    // 0x10064 keeps its low 16 bits, 100, and 0x2000A keeps 10.
    lcd.set_lcd_contrast(0x10064);
    lcd.set_lcd_bias(0x2000A);
    const QList<Sent> packets = sent();
    ASSERT_EQ(packets.size(), 2);
    EXPECT_EQ(packets[0].payload, words({100}));
    EXPECT_EQ(packets[1].type, 0x039A);
    EXPECT_EQ(packets[1].payload, words({10}));
}

TEST_F(LcdOnBoard, ReinitializeReleasesEveryWindowAndInitialisesTheBoardAgain)
{
    lcd.plane1->setPixel(3, 3, 1);
    lcd.update();
    lcd.open_lcdwin(40, 8, 112, 152);
    lcd.displayMode = OxelLcd::BLINK_DISPLAY_MODE;
    lcd.open_lcdwin(60, 20, 100, 120);
    forgetSent();
    lcd.reinitialize();
    // Every window is released, the mode is back to 1, and drawing goes to plane 1 again.
    EXPECT_EQ(lcd.windepth, 0);
    EXPECT_EQ(lcd.displayMode, 1);
    EXPECT_EQ(lcd.winptr, &lcd.windows[0]);
    EXPECT_EQ(lcd.currentPlane, lcd.plane1);
    const LcdImage blank(nullptr);
    EXPECT_EQ(std::memcmp(lcd.plane1->getImage(), blank.getImage(), LcdImage::IMAGE_BYTES), 0);
    EXPECT_EQ(std::memcmp(lcd.shadow1->getImage(), blank.getImage(), LcdImage::IMAGE_BYTES), 0);
    EXPECT_EQ(sent().size(), 2);
    // Reinitialising sends the two set-up commands again but no contrast query.
    EXPECT_EQ(board.types(), (QList<uint16_t>{0x0391, 0x03AA}));

    // A second initialize() does nothing.
    board.forget();
    lcd.plane1->setPixel(5, 5, 1);
    lcd.initialize();
    EXPECT_EQ(sent().size(), 0);
    // The second call neither sends nor clears the plane.
    EXPECT_EQ(lcd.plane1->getPixel(5, 5), 1);
}

TEST_F(LcdOnBoard, ScreenCapturesAreNumberedPicturesOfPlaneOne)
{
    root.makeDir(QStringLiteral("/mnt/usbstick/images"));
    lcd.write_text_lcdwin(10, 200, "Capture", OxelLcd::largefont, OxelLcd::SOURCE);
    lcd.screenCapture();
    lcd.plane1->setPixel(100, 100, 1);
    lcd.screenCapture();
    // Each capture writes the next numbered file.
    EXPECT_EQ(lcd.captureCount, 2);
    const QImage first(PathRoot::map(QStringLiteral("/mnt/usbstick/images/img000.png")));
    const QImage second(PathRoot::map(QStringLiteral("/mnt/usbstick/images/img001.png")));
    // The first picture lacks the pixel set after it was taken.
    EXPECT_FALSE(pictureShowsPlane(first, *lcd.plane1));
    EXPECT_TRUE(pictureShowsPlane(second, *lcd.plane1));
    lcd.plane1->setPixel(100, 100, 0);
    EXPECT_TRUE(pictureShowsPlane(first, *lcd.plane1));
}

TEST(OxelLcdStart, TheCaptureOptionWritesEveryUpdateThatSendsABand)
{
    ScopedRoot root;
    const QString folder = PathRoot::map(QStringLiteral("/mnt/storage/lcd"));
    for (const bool enabled : {false, true}) {
        LcdRig rig;
        if (enabled)
            qputenv(OxelLcd::CAPTURE_EACH_UPDATE_ENV, "1");
        rig.lcd.init(&rig.prefs, &rig.lang);
        qunsetenv(OxelLcd::CAPTURE_EACH_UPDATE_ENV);
        rig.lcd.write_text_lcdwin(50, 10, "Shown", OxelLcd::mediumfont, OxelLcd::SOURCE);
        rig.lcd.update();
        // An update that sends no band writes no picture.
        rig.lcd.update();  // nothing changed: no picture
        rig.lcd.plane1->setPixel(0, 0, 1);
        rig.lcd.update();
        if (!enabled) {
            EXPECT_FALSE(QFileInfo::exists(folder));
            continue;
        }
        // Two updates sent bands, so there are two pictures, the last showing the plane as it is
        // now.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), (QStringList{"lcd0000.png", "lcd0001.png"}));
        EXPECT_TRUE(pictureShowsPlane(QImage(folder + QStringLiteral("/lcd0001.png")), *rig.lcd.plane1));
        // Update pictures go to the storage folder, and no USB folder is made.
        EXPECT_FALSE(QFileInfo::exists(PathRoot::map(QStringLiteral("/mnt/usbstick"))));
    }
}

// Runs kbwait on a thread with standard input from a pipe; whether it returned within the time.
class StdinPipe {
public:
    // Saves standard input and puts the pipe's read end in its place.
    StdinPipe()
    {
        EXPECT_EQ(::pipe(fds), 0);
        saved = ::dup(STDIN_FILENO);
        ::dup2(fds[0], STDIN_FILENO);
    }
    // Puts the saved standard input back before closing the pipe.
    ~StdinPipe()
    {
        ::dup2(saved, STDIN_FILENO);
        ::close(saved);
        ::close(fds[0]);
        ::close(fds[1]);
    }
    void write(const char* text) { EXPECT_GT(::write(fds[1], text, std::strlen(text)), 0); }
    // Closing the write end makes the read stop at end of file, so it returns what was left
    // unread.
    QByteArray rest()
    {
        ::close(fds[1]);
        fds[1] = -1;
        QByteArray bytes;
        char c;
        while (::read(fds[0], &c, 1) == 1)
            bytes.append(c);
        return bytes;
    }

private:
    int fds[2];
    int saved;
};

TEST_F(LcdOnBoard, KbwaitReadsStandardInputOnlyWhenThePauseIsEnabled)
{
    StdinPipe input;
    std::atomic<bool> done{false};
    std::thread waiting([&] {
        lcd.kbwait("page 1");
        done = true;
    });
    for (int i = 0; i < HANG_BOUND_MS / 5 && !done; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(done.load());
    // A hung kbwait gets a line, so the join cannot block forever.
    if (!done)
        input.write("\n");
    waiting.join();

    qputenv(OxelLcd::DEBUG_PAUSE_ENV, "1");
    done = false;
    std::thread pausing([&] {
        lcd.kbwait();
        done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // With the pause on, kbwait still blocks after 50 ms with no input.
    EXPECT_FALSE(done.load());
    input.write("go\nnext line\n");
    pausing.join();
    qunsetenv(OxelLcd::DEBUG_PAUSE_ENV);
    // kbwait read only the first line, "go", and left the rest in the pipe.
    EXPECT_EQ(input.rest(), QByteArray("next line\n"));
}

}  // namespace
