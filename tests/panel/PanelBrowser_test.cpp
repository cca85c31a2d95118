// The front panel in a real browser: Debian's chromium, headless, driven over its debugging
// protocol while the program's LCD driver and key reader talk to the simulated I/O board.
#include "panel/HeadlessChromium.h"
#include "panel/LcdPhaseBits.h"
#include "panel/PanelRig.h"

#include "boards/SimLcdPicture.h"
#include "boards/SimReports.h"
#include "machine/FaultHandler.h"
#include "machine/LanguageHandler.h"
#include "machine/OxelPreferences.h"
#include "machine/fonts/OxelBitmaps.h"
#include "machine/lcd/OxelLcd.h"
#include "machine/link/LinkFixture.h"
#include "support/HangBound.h"

#include <QCoreApplication>
#include <QImage>

#include <gtest/gtest.h>

namespace {

// Each test gets the simulated board with its panel server (rig), the program's LCD driver and key
// reader linked to that board, and a headless browser on the panel page. Members are destroyed in
// reverse order, so the browser closes before the keys, the link and the rig go.
class PanelInBrowser : public ::testing::Test {
protected:
    void SetUp() override
    {
        // GTEST_SKIP ends SetUp here, and gtest then skips the test body.
        if (HeadlessChromium::program().isEmpty())
            GTEST_SKIP() << "no chromium installed: the panel's browser tests are skipped";
        ASSERT_TRUE(rig.listening);
        ASSERT_TRUE(program.connected);
        // FaultHandler is a process-wide instance, so a fault left by an earlier test in the same
        // process would otherwise carry over.
        FaultHandler::Instance()->clear_fault();
        lang.init(&prefs);
        // The driver gets the program's link before init, the same order referenceRows in the
        // sample test uses.
        lcd.link = program.link.get();
        lcd.init(&prefs, &lang);
        // Key packets the program receives are recorded in keys, which keysArrive() and
        // keysReceived() read.
        program.listen(&keys, {906, 961});
        ASSERT_TRUE(browser.open(rig.url(), 1400, 1000)) << browser.error().toStdString();
        // The page is ready once its script has drawn at least one LCD frame and has a status with
        // a tube field.
        ASSERT_TRUE(browser.waitUntil(QStringLiteral("window.panel && panel.frames > 0 && panel.status.tube !== undefined")));
    }

    // The screen as "lcd png" writes it from the board.
    QImage boardPicture()
    {
        const QString path = rig.root.path() + QStringLiteral("/board.png");
        // The console takes the command as bytes, so the path is sent as UTF-8.
        const SimConsole::Reply reply = rig.console.run("lcd png " + path.toUtf8());
        EXPECT_TRUE(reply.error.isEmpty()) << reply.error.constData();
        return QImage(path);
    }
    QString pageBits() { return browser.evaluate(QStringLiteral("panel.lcdPixels()")).toString(); }
    // Whether the page comes to show `bits`.
    bool pageShows(const QString& bits)
    {
        // Each poll calls evaluate(), which itself runs the event loop while it waits for the
        // browser's answer.
        return QTest::qWaitFor([&] { return pageBits() == bits; }, HANG_BOUND_MS);
    }
    // Whether the program comes to receive `count` key packets. The page's messages
    // reach the panel server on this thread's event loop, so the wait keeps it running.
    bool keysArrive(int count)
    {
        return QTest::qWaitFor([&] { return keys.count() >= count; }, HANG_BOUND_MS);
    }
    // The keys the program received, as (key, pressed) pairs.
    QList<QPair<int, bool>> keysReceived()
    {
        QList<QPair<int, bool>> pressed;
        for (const RecordingRecipient::Received& packet : keys.received())
            pressed.append({uchar(packet.payload[0]) | uchar(packet.payload[1]) << 8, packet.payload[2] != 0});
        return pressed;
    }

    PanelRig rig;
    OxelPreferences prefs{QStringLiteral("prefs")};
    LanguageHandler lang;
    OxelLcd lcd{QStringLiteral("lcd")};
    ProgramLink program{QStringLiteral("sio")};
    RecordingRecipient keys;
    HeadlessChromium browser;
};

TEST_F(PanelInBrowser, TheLcdOnThePageIsTheBoardsPixelForPixelInBothBlinkPhases)
{
    lcd.write_bitmap_lcdwin(0, 0, OxelBitmaps::OxelLogo);
    lcd.write_text_lcdwin(45, 200, "Insert tube", OxelLcd::largefont, OxelLcd::SOURCE);
    lcd.write_inverted_text_lcdwin(70, "READY", OxelLcd::mediumfont, 13, 2);
    // update() sends the planes to the board in bands, so the board's picture can lag behind the
    // driver's planes.
    lcd.update();
    // The board's screen once every band has come (a picture taken half way through would never
    // be the page's), then the page's.
    const QString drawn = planeBits(*lcd.plane1);
    // The board is checked first, so a mismatch on the page cannot come from a board that is still
    // receiving bands.
    ASSERT_TRUE(QTest::qWaitFor([&] { return phaseBits(boardPicture(), 1) == drawn; }, HANG_BOUND_MS));
    EXPECT_TRUE(pageShows(drawn));

    // A results screen's alternate text in plane 2, the screen blinking: the page shows each
    // phase in turn.
    lcd.currentPlane = lcd.plane2;
    lcd.write_text_lcdwin(140, 200, "--.-", OxelLcd::resultfont, OxelLcd::SOURCE);
    // Drawing goes back to plane 1, so later writes do not land in the alternate phase.
    lcd.currentPlane = lcd.plane1;
    lcd.displayMode = OxelLcd::BLINK_DISPLAY_MODE;
    lcd.update();
    const QString alternate = planeBits(*lcd.plane2);
    // If the two phases were equal, the alternation checks below would prove nothing.
    ASSERT_NE(drawn, alternate);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const QImage picture = boardPicture();
        // The picture is wider than one phase only when it also holds phase 2, which starts at
        // WIDTH * SCALE + PHASE_GAP.
        return picture.width() > SimLcdScreen::WIDTH * SimLcdPicture::SCALE && phaseBits(picture, 1) == drawn
               && phaseBits(picture, 2) == alternate;
    }, HANG_BOUND_MS));
    // Asking for drawn, alternate and drawn again shows the page switching in both directions, not
    // just landing once on each.
    EXPECT_TRUE(pageShows(drawn));
    EXPECT_TRUE(pageShows(alternate));
    EXPECT_TRUE(pageShows(drawn));
}

TEST_F(PanelInBrowser, KeysByMouseAndKeyboardReachTheProgramHeldAsLongAsPressed)
{
    browser.mouse(QStringLiteral("[data-key=run]"), true);
    // A held press sends only the press packet; the release comes as a second packet.
    ASSERT_TRUE(keysArrive(1)) << keys.count();
    EXPECT_EQ(keysReceived(), (QList<QPair<int, bool>>{{SimReports::RUN_BUTTON, true}}));
    browser.mouse(QStringLiteral("[data-key=run]"), false);
    ASSERT_TRUE(keysArrive(2)) << keys.count();

    browser.key(QStringLiteral("ArrowDown"), true);
    browser.key(QStringLiteral("ArrowDown"), false);
    browser.key(QStringLiteral("b"), true);
    browser.key(QStringLiteral("b"), false);
    // Two keys pressed and released give four more packets, six in all.
    ASSERT_TRUE(keysArrive(6)) << keys.count();
    EXPECT_EQ(keysReceived(), (QList<QPair<int, bool>>{{SimReports::RUN_BUTTON, true}, {SimReports::RUN_BUTTON, false},
                                                       {SimReports::DOWN, true}, {SimReports::DOWN, false},
                                                       {SimReports::BUMPER_BAR, true}, {SimReports::BUMPER_BAR, false}}));

    // The lid and the rotor's contents from their buttons.
    browser.click(QStringLiteral("[data-cmd=\"lid open\"]"));
    EXPECT_TRUE(browser.waitUntil(QStringLiteral("document.getElementById('lid').textContent === 'open'")));
    // The form's fields are set directly, and the click then sends them.
    browser.evaluate(QStringLiteral("document.getElementById('class').value = 'spun_tube'; document.getElementById('seed').value = '4'"));
    browser.click(QStringLiteral("#putTube"));
    EXPECT_TRUE(browser.waitUntil(QStringLiteral("document.getElementById('tube').textContent === 'spun_tube seed 4'")));
}

TEST_F(PanelInBrowser, BadCommandsAndOversizedUploadsAreRefusedOnThePage)
{
    browser.evaluate(QStringLiteral("document.getElementById('command').value = 'tube spun_tube --seed many'"));
    // The seed "many" is not accepted, so the console answers with its usage line instead of
    // loading a tube.
    browser.click(QStringLiteral("#console button"));
    EXPECT_TRUE(browser.waitUntil(QStringLiteral(
        "[...document.querySelectorAll('#replies .error')].some(e => e.textContent.includes('usage: tube FILE.raw'))")));

    QFile big(rig.root.path() + QStringLiteral("/big.raw"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // One byte over the server's limit is the smallest upload that must be refused.
    ASSERT_TRUE(big.resize(PanelServer::UPLOAD_LIMIT + 1));
    big.close();
    browser.chooseFile(QStringLiteral("#raw"), big.fileName());
    browser.click(QStringLiteral("#upload"));
    EXPECT_TRUE(browser.waitUntil(QStringLiteral(
        "[...document.querySelectorAll('#replies .error')].some(e => e.textContent.includes('larger than the largest camera frame'))")));
    // The page reconnects and the rotor is as it was.
    EXPECT_TRUE(browser.waitUntil(QStringLiteral("document.getElementById('link').textContent === 'connected'")));
    // The refused upload left the rotor's contents unchanged.
    EXPECT_EQ(rig.scene.tubeText(), QStringLiteral("none"));
}

TEST_F(PanelInBrowser, PrintoutsAndTheLogAppearAsTheyAreWritten)
{
    // The log path is mapped under the test's path root, where the panel server's log tail reads.
    QFile log(PathRoot::map(QStringLiteral("/mnt/storage/Oxelm.log")));
    QDir().mkpath(QFileInfo(log).path());
    ASSERT_TRUE(log.open(QIODevice::Append));
    log.write("000.100 main.cpp: STARTING APPLICATION\n");
    log.flush();
    EXPECT_TRUE(browser.waitUntil(QStringLiteral("document.getElementById('log').textContent.includes('STARTING APPLICATION')")));

    ASSERT_TRUE(program.send(SimInternalPrinter::PRINT_DATA, "   RESULTS\n"));
    // The form feed's blank lines end the job. The rig's job handler then writes the printout and
    // tells the server, and the first internal printout is named internal-0001.
    ASSERT_TRUE(program.send(SimInternalPrinter::PRINT_DATA, QByteArray(SimInternalPrinter::FORM_FEED_LINES, '\n')));
    ASSERT_TRUE(browser.waitUntil(QStringLiteral("panel.printouts[0] === 'internal-0001'")));
    EXPECT_TRUE(browser.waitUntil(QStringLiteral("document.querySelector('#printouts img').complete && "
                                                 "document.querySelector('#printouts img').naturalHeight > 0")));
    // The printout's text is served next to its picture; the fetch's promise is awaited by
    // evaluate().
    EXPECT_TRUE(browser.evaluate(QStringLiteral("fetch('printouts/internal-0001.txt').then(r => r.text())")).toString().contains(QStringLiteral("RESULTS")));
    log.write("000.200 PrinterFsm.cpp: printed\n");
    log.flush();
    EXPECT_TRUE(browser.waitUntil(QStringLiteral("document.getElementById('log').textContent.includes('PrinterFsm.cpp: printed')")));

    // The picture of the page for the README, in the build's test folder.
    lcd.write_bitmap_lcdwin(0, 0, OxelBitmaps::OxelLogo);
    lcd.write_text_lcdwin(45, 200, "Insert tube", OxelLcd::largefont, OxelLcd::SOURCE);
    lcd.update();
    // This waits for a frame after the first one, so the screenshot shows the new screen. A
    // time-out does not fail the test.
    browser.waitUntil(QStringLiteral("panel.frames > 1"));
    QFile shot(QCoreApplication::applicationDirPath() + QStringLiteral("/panel.png"));
    ASSERT_TRUE(shot.open(QIODevice::WriteOnly));
    // A positive byte count means the browser returned a non-empty PNG.
    EXPECT_GT(shot.write(browser.screenshot()), 0);
}

}  // namespace
