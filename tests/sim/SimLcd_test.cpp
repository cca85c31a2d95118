// The simulated I/O board's LCD: what the program draws is what the board shows, and how it shows it.
#include "machine/link/LinkFixture.h"

#include "boards/SimIoBoard.h"
#include "boards/SimLcdCommand.h"
#include "machine/FaultHandler.h"
#include "machine/LanguageHandler.h"
#include "machine/OxelPreferences.h"
#include "machine/fonts/OxelBitmaps.h"
#include "machine/lcd/OxelLcd.h"
#include "support/HangBound.h"
#include "support/ScopedRoot.h"
#include "support/SpecialFiles.h"
#include "support/StderrCapture.h"

#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Compares a whole plane byte for byte: the board's copy against the driver's image.
bool planeMatches(const std::array<unsigned char, SimLcdScreen::PLANE_BYTES>& board, const LcdImage* plane)
{
    return std::memcmp(board.data(), plane->getImage(), SimLcdScreen::PLANE_BYTES) == 0;
}

// The program's driver on a link to the simulated I/O board; the driver goes last.
class LcdOnSimBoard : public ::testing::Test {
protected:
    // The language handler is set up before the driver, which is given it. The link is also set
    // before init, since the driver reads the board's contrast when it starts.
    void SetUp() override
    {
        FaultHandler::Instance()->clear_fault();
        ASSERT_TRUE(program.connected);
        lang.init(&prefs);
        lcd.link = program.link.get();
        lcd.init(&prefs, &lang);
    }
    // Updates the LCD and waits until the board's planes and mode are the driver's.
    bool updateAndWait()
    {
        lcd.update();
        // The board applies band packets on its own thread. So this polls every 10 ms, until both
        // planes and the mode match or the hang bound passes.
        for (int i = 0; i < HANG_BOUND_MS / 10; ++i) {
            const SimLcdScreen screen = board.lcd().screen();
            if (planeMatches(screen.plane1, lcd.plane1) && planeMatches(screen.plane2, lcd.plane2) &&
                screen.displayMode == lcd.displayMode)
                return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    ScopedRoot root;
    OxelPreferences prefs{QStringLiteral("prefs")};
    LanguageHandler lang;
    OxelLcd lcd{QStringLiteral("lcd")};
    // The board is declared before the link to it, so the link is destroyed first.
    SimIoBoard board;
    ProgramLink program{QStringLiteral("sio")};
};

TEST_F(LcdOnSimBoard, WhatTheProgramDrawsIsWhatTheBoardShowsByteForByte)
{
    lcd.write_bitmap_lcdwin(0, 0, OxelBitmaps::OxelLogo);
    lcd.write_text_lcdwin(45, 200, "Insert tube", OxelLcd::largefont, OxelLcd::SOURCE);
    lcd.write_inverted_text_lcdwin(70, "READY", OxelLcd::mediumfont, 13, 2);
    // Escape bytes in a band: 0x1B on every byte column.
    lcd.fill_lcdwin(100, 0, 120, 160, 0x1B);
    ASSERT_TRUE(updateAndWait());
    // A copy of plane 1 before the window opens, to check later that closing the window restores
    // what lay under it.
    const LcdImage base(*lcd.plane1);

    lcd.old_open_lcdwin(1, 5, 18, 9);
    lcd.clear_lcdwin();
    lcd.write_text_lcdwin(4, 200, "Lid open", OxelLcd::largefont, OxelLcd::SOURCE);
    lcd.write_text_lcdwin(30, 3, "Close the lid", OxelLcd::mediumfont, OxelLcd::LEFT, OxelLcd::SOURCE, 0, 5);
    ASSERT_TRUE(updateAndWait());
    // The window's drawing changed the board's plane 1, so the restoration checked next is not
    // trivially true.
    EXPECT_FALSE(planeMatches(board.lcd().screen().plane1, &base));

    lcd.close_lcdwin();
    ASSERT_TRUE(updateAndWait());
    EXPECT_TRUE(planeMatches(board.lcd().screen().plane1, &base));

    // Alternate texts in plane 2 with the screen blinking.
    lcd.currentPlane = lcd.plane2;
    lcd.write_text_lcdwin(140, 200, "12.5 g/dL", OxelLcd::resultfont, OxelLcd::SOURCE);
    lcd.currentPlane = lcd.plane1;
    lcd.displayMode = OxelLcd::BLINK_DISPLAY_MODE;
    ASSERT_TRUE(updateAndWait());
    EXPECT_TRUE(board.lcd().screen().blinking());
}

TEST_F(LcdOnSimBoard, TheBoardAnswersTheLastContrastAndBiasSetOrItsDefaults)
{
    // Until set, the driver holds the board's default contrast and bias.
    EXPECT_EQ(lcd.contrast.load(), SimLcd::DEFAULT_CONTRAST);  // read at start
    EXPECT_EQ(lcd.get_lcd_bias(), SimLcd::DEFAULT_BIAS);
    lcd.set_lcd_contrast(205);
    lcd.set_lcd_bias(9);
    EXPECT_EQ(lcd.get_lcd_contrast(), 205u);
    EXPECT_EQ(lcd.get_lcd_bias(), 9u);
    // Steps down from 205 to 200, and the board holds the same value, so the step reached it.
    lcd.decContrast();
    EXPECT_EQ(lcd.contrast.load(), 200);
    const SimLcdScreen screen = board.lcd().screen();
    EXPECT_EQ(screen.contrast, 200);
    EXPECT_EQ(screen.bias, 9);
}

TEST_F(LcdOnSimBoard, AReinitialisedBoardIsBlankAsTheDriverAssumes)
{
    // The whole screen is filled and set blinking first. A board that kept this after the reset
    // would fail the full-plane comparison below.
    lcd.fill_lcdwin(0, 0, 160, 160, 0xFF);
    lcd.displayMode = OxelLcd::BLINK_DISPLAY_MODE;
    ASSERT_TRUE(updateAndWait());
    lcd.reinitialize();
    lcd.write_text_lcdwin(0, 0, "A", OxelLcd::smallfont, OxelLcd::SOURCE);
    // Only band 0 goes out: the rest of the board must have been cleared by the reset.
    ASSERT_TRUE(updateAndWait());
    EXPECT_EQ(board.lcd().screen().displayMode, 1);
}

TEST_F(LcdOnSimBoard, MalformedBandsAreIgnored)
{
    // A band packet is four 16-bit little-endian words (first and end byte column, first and end
    // row) followed by the pixel bytes. A full band is 20 byte columns by 8 rows, which is 160
    // bytes.
    auto band = [](int firstColumn, int endColumn, int first, int end, int bytes) {
        QByteArray payload;
        for (const int word : {firstColumn, endColumn, first, end}) {
            payload.append(char(word & 0xFF));
            payload.append(char(word >> 8));
        }
        return payload + QByteArray(bytes, char(0xFF));
    };
    StderrCapture errors;
    ASSERT_TRUE(program.send(0x0392, band(0, 20, 8, 16, 159)));   // short
    ASSERT_TRUE(program.send(0x0392, band(0, 20, 4, 12, 160)));   // not on a band boundary
    ASSERT_TRUE(program.send(0x0392, band(0, 20, 160, 168, 160))); // below the screen
    ASSERT_TRUE(program.send(0x0392, band(0, 10, 0, 8, 160)));    // part of a row
    // Type 0x03AB writes plane 2. Rows 152 to 160 are the last band, so its final byte is the last
    // byte of plane 2, which is what the wait below looks for.
    ASSERT_TRUE(program.send(0x03AB, band(0, 20, 152, 160, 160)));  // the one good band
    SimLcdScreen screen;
    for (int i = 0; i < HANG_BOUND_MS / 10; ++i) {
        screen = board.lcd().screen();
        if (screen.plane2[SimLcdScreen::PLANE_BYTES - 1])
            break;
        std::this_thread::sleep_for(10ms);
    }
    // Exactly the one good band reached the board: 160 bytes in plane 2 and none in plane 1.
    EXPECT_EQ(std::count(screen.plane2.begin(), screen.plane2.end(), 0xFF), 160);
    EXPECT_EQ(std::count(screen.plane1.begin(), screen.plane1.end(), 0), SimLcdScreen::PLANE_BYTES);
    // Each of the four rejected bands is reported once on stderr.
    EXPECT_EQ(errors.take().count("band packet 0392"), 4);
}

// A screen with one pixel black in plane 1 only, one in plane 2 only and one in both.
SimLcdScreen threePixels(uint16_t mode)
{
    SimLcdScreen screen;
    screen.displayMode = mode;
    screen.contrast = 180;
    screen.bias = 13;
    // A plane is 20 bytes a row, with the leftmost pixel in the top bit. 0x01 in byte 19 is column
    // 159, and 0x10 in byte 10 is column 83 (10 × 8 + 3).
    screen.plane1[size_t(0 * 20 + 0)] = 0x80;     // row 0, column 0
    screen.plane2[size_t(1 * 20 + 19)] = 0x01;    // row 1, column 159
    screen.plane1[size_t(159 * 20 + 10)] = 0x10;  // row 159, column 83
    screen.plane2[size_t(159 * 20 + 10)] = 0x10;
    return screen;
}

TEST(SimLcdPicture, TextShowsPlaneOneOrMarksWhereTheBlinkPhasesDiffer)
{
    // Mode 1 does not blink, so each row is '#' or '.' for plane 1 alone.
    const QStringList normal = SimLcdPicture::text(threePixels(1)).split(QLatin1Char('\n'));
    ASSERT_EQ(normal.size(), 162);  // header, 160 rows, and the empty piece after the last newline
    EXPECT_EQ(normal[0], QStringLiteral("LCD mode 0x1  contrast 180  bias 13"));
    EXPECT_EQ(normal[1], QLatin1Char('#') + QString(159, QLatin1Char('.')));
    EXPECT_EQ(normal[2], QString(160, QLatin1Char('.')));  // plane 2 is not shown
    EXPECT_EQ(normal[160], QString(83, QLatin1Char('.')) + QLatin1Char('#') + QString(76, QLatin1Char('.')));

    // Blinking marks a pixel black in plane 1 only as '1' and in plane 2 only as '2'. A pixel
    // black in both stays '#', so row 160 matches the normal text.
    const QStringList blink = SimLcdPicture::text(threePixels(0x109)).split(QLatin1Char('\n'));
    EXPECT_TRUE(blink[0].startsWith(QStringLiteral("LCD mode 0x109  contrast 180  bias 13  blinking")));
    EXPECT_EQ(blink[1], QLatin1Char('1') + QString(159, QLatin1Char('.')));
    EXPECT_EQ(blink[2], QString(159, QLatin1Char('.')) + QLatin1Char('2'));
    EXPECT_EQ(blink[160], normal[160]);
}

TEST(SimLcdPicture, PictureShowsOnePhaseOrBothSideBySide)
{
    using namespace SimLcdPicture;
    // Each LCD pixel becomes a SCALE by SCALE square. A blinking screen shows its two phases side
    // by side, PHASE_GAP columns apart.
    const QImage normal = image(threePixels(1));
    ASSERT_EQ(normal.size(), QSize(160 * SCALE, 160 * SCALE));
    const QImage blink = image(threePixels(0x109));
    const int phase2 = 160 * SCALE + PHASE_GAP;
    ASSERT_EQ(blink.size(), QSize(phase2 + 160 * SCALE, 160 * SCALE));
    // (row, column, black in phase 1, black in phase 2)
    const int cases[][4] = {{0, 0, 1, 0}, {1, 159, 0, 1}, {159, 83, 1, 1}, {80, 80, 0, 0}};
    for (const auto& c : cases)
        for (int dy = 0; dy < SCALE; ++dy)
            for (int dx = 0; dx < SCALE; ++dx) {
                const int x = c[1] * SCALE + dx, y = c[0] * SCALE + dy;
                EXPECT_EQ(normal.pixel(x, y), c[2] ? INK : BACKGROUND) << c[0] << "," << c[1];
                EXPECT_EQ(blink.pixel(x, y), c[2] ? INK : BACKGROUND);
                EXPECT_EQ(blink.pixel(phase2 + x, y), c[3] ? INK : BACKGROUND);
            }
    // The first column of the gap and the last one before phase 2 are both drawn in the GAP
    // colour.
    EXPECT_EQ(blink.pixel(160 * SCALE, 0), GAP);
    EXPECT_EQ(blink.pixel(phase2 - 1, 319), GAP);
}

TEST(SimLcdPicture, APictureForADeviceOrANamedPipeIsWrittenInPlace)
{
    QTemporaryDir dir;
    const QString device = dir.filePath(QStringLiteral("null"));
    ASSERT_TRUE(makeNullDevice(device));
    const QString pipe = dir.filePath(QStringLiteral("pipe"));
    // The pipe gets its reader before the picture is written to it.
    ReadFifo reader(pipe);
    ASSERT_TRUE(reader.ok());
    QString error;
    // Written in place: the path is still a character device afterwards, not replaced by a regular
    // file.
    EXPECT_TRUE(SimLcdPicture::writePng(threePixels(1), device, &error)) << error.toStdString();
    EXPECT_TRUE(isCharDevice(device));
    EXPECT_TRUE(SimLcdPicture::writePng(threePixels(1), pipe, &error)) << error.toStdString();
    EXPECT_TRUE(isFifo(pipe));
    EXPECT_EQ(QImage::fromData(reader.finish(), "PNG"), SimLcdPicture::image(threePixels(1)));
}

TEST_F(LcdOnSimBoard, TheLcdCommandsPrintAndWriteTheScreen)
{
    lcd.write_text_lcdwin(10, 200, "Hello", OxelLcd::largefont, OxelLcd::SOURCE);
    ASSERT_TRUE(updateAndWait());
    const SimLcdScreen screen = board.lcd().screen();

    // open_memstream gathers the printed text. `text` and `size` are valid only after fclose, and
    // the buffer must then be freed.
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    QTemporaryDir dir;
    // A path with a blank in it, so the command must take the rest of the line as the file name.
    const QString png = dir.path() + QStringLiteral("/my screen.png");
    EXPECT_TRUE(runLcdCommand(board.lcd(), "lcd", out, stderr));
    EXPECT_TRUE(runLcdCommand(board.lcd(), "lcd png " + png.toLocal8Bit(), out, stderr));
    // Neither line is an LCD command: both are refused, and they print nothing into the expected
    // output.
    EXPECT_FALSE(runLcdCommand(board.lcd(), "lcdx", out, stderr));
    EXPECT_FALSE(runLcdCommand(board.lcd(), "lid open", out, stderr));
    std::fclose(out);
    const QString printed = QString::fromLatin1(text, qsizetype(size));
    std::free(text);
    EXPECT_EQ(printed, SimLcdPicture::text(screen) + QStringLiteral("lcd png: wrote %1\n").arg(png));
    EXPECT_EQ(QImage(png).convertToFormat(QImage::Format_RGB32), SimLcdPicture::image(screen));

    // A file that cannot be written is reported, not fatal.
    FILE* quiet = open_memstream(&text, &size);
    FILE* err = std::tmpfile();
    // An unwritable path and a missing path are still handled, so they return true. Their
    // complaints go to `err`, which the ftell check below shows is not empty.
    EXPECT_TRUE(runLcdCommand(board.lcd(), "lcd png /nonexistent-folder/x.png", quiet, err));
    EXPECT_TRUE(runLcdCommand(board.lcd(), "lcd png", quiet, err));
    std::fclose(quiet);
    std::free(text);
    EXPECT_GT(std::ftell(err), 0);
    std::fclose(err);
}

TEST_F(LcdOnSimBoard, ThePictureIsRewrittenAfterEveryChange)
{
    QTemporaryDir dir;
    const QString png = dir.path() + QStringLiteral("/live.png");
    // The picture is written once for the current screen and again after each change, which is why
    // the first check needs no drawing.
    board.lcd().setPngOnChange(png);
    auto shows = [&](const SimLcdScreen& screen) {
        for (int i = 0; i < HANG_BOUND_MS / 10; ++i) {
            if (QImage(png).convertToFormat(QImage::Format_RGB32) == SimLcdPicture::image(screen))
                return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    };
    EXPECT_TRUE(shows(board.lcd().screen()));
    lcd.write_text_lcdwin(60, 200, "Changed", OxelLcd::largefont, OxelLcd::SOURCE);
    ASSERT_TRUE(updateAndWait());
    EXPECT_TRUE(shows(board.lcd().screen()));
    lcd.displayMode = OxelLcd::BLINK_DISPLAY_MODE;
    ASSERT_TRUE(updateAndWait());
    EXPECT_TRUE(shows(board.lcd().screen()));
    // Once blinking, the picture holds both phases plus the gap.
    EXPECT_EQ(QImage(png).width(), 2 * 160 * SimLcdPicture::SCALE + SimLcdPicture::PHASE_GAP);
}

}  // namespace

TEST_F(LcdOnSimBoard, TheTextIsHandedOverOncePerChange)
{
    std::mutex lock;
    QStringList texts;
    // The board hands the text over from its own thread, so the list is guarded by the lock.
    board.lcd().setTextOnChange([&](const QString& text) {
        std::lock_guard locker(lock);
        texts.append(text);
    });
    auto handed = [&](int count) {
        for (int i = 0; i < HANG_BOUND_MS / 10; ++i) {
            {
                std::lock_guard locker(lock);
                if (int(texts.size()) >= count)
                    return true;
            }
            std::this_thread::sleep_for(10ms);
        }
        return false;
    };
    // One text comes at the start. Each change then adds exactly one, so two changes make three in
    // all.
    ASSERT_TRUE(handed(1)) << "the screen at the start";
    lcd.write_text_lcdwin(60, 200, "Changed", OxelLcd::largefont, OxelLcd::SOURCE);
    ASSERT_TRUE(updateAndWait());
    ASSERT_TRUE(handed(2));
    lcd.write_text_lcdwin(60, 100, "Again", OxelLcd::largefont, OxelLcd::SOURCE);
    ASSERT_TRUE(updateAndWait());
    ASSERT_TRUE(handed(3));
    // Held to the end of the test, so no late hand-over can change the list while it is checked.
    std::lock_guard locker(lock);
    ASSERT_EQ(texts.size(), 3);
    EXPECT_EQ(texts.last(), SimLcdPicture::text(board.lcd().screen()));
    // The two changes gave different screens, and each was handed over as drawn.
    EXPECT_NE(texts[1], texts[2]);
}
