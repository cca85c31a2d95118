// A sample run from the front panel in a real browser, with the program and the simulator running
// behind the page as `bash scripts/run --panel` starts them: the tube goes in and the lid shuts
// through the page, run is pressed on the page, and the page's LCD shows the ready, mixing,
// centrifuge and results screens in turn while the printout appears on the page.
#include "panel/HeadlessChromium.h"
#include "panel/LcdPhaseBits.h"
#include "panel/PanelInstrument.h"

#include "boards/SimLcdPicture.h"
#include "machine/LanguageHandler.h"
#include "machine/OxelPreferences.h"
#include "machine/lcd/OxelLcd.h"
#include "machine/link/PacketLink.h"
#include "support/HangBound.h"
#include "support/ScopedRoot.h"

#include <QCoreApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Each step's bound: generous, since CI runs many tests at once on a busy host.
constexpr int STEP_LIMIT_MS = 120000;
// The rows above the countdown line of the mixing and centrifuge screens: what those screens
// always show.
constexpr int FIXED_ROWS = 91;

// The first `rows` rows of a screen drawn by `draw` in the program's own LCD code, as the page's
// pixel string ('1' black).
QString referenceRows(const std::function<void(OxelLcd&)>& draw, int rows)
{
    OxelPreferences prefs{QStringLiteral("prefs")};
    LanguageHandler lang;
    lang.init(&prefs);
    // A link with no board: the bands go nowhere, the driver's planes hold the screen.
    PacketLink offline{0, QStringLiteral("reference")};
    OxelLcd lcd{QStringLiteral("reference")};
    lcd.link = &offline;
    lcd.init(&prefs, &lang);
    draw(lcd);
    return planeBits(*lcd.plane1, rows);
}

class PanelSample : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (HeadlessChromium::program().isEmpty())
            GTEST_SKIP() << "no chromium installed: the panel's sample run in a browser is skipped";
#ifdef OXEL_SANITIZED
        GTEST_SKIP() << "a whole sample run under the sanitizers outlasts the test's time limit: scripts/test runs it";
#endif
        url = instrument.waitUntilIdle(STEP_LIMIT_MS * 2);
        ASSERT_FALSE(url.isEmpty()) << "the instrument did not reach idle"
                                    << (instrument.programFaulted() ? " (the program faulted; see its log)" : "") << ":\n"
                                    << instrument.output();
        ASSERT_TRUE(browser.open(url, 1400, 1300)) << browser.error().toStdString();
        ASSERT_TRUE(browser.waitUntil(QStringLiteral("window.panel && panel.frames > 0 && panel.status.tube !== undefined"),
                                      STEP_LIMIT_MS));
    }

    QString pageBits() { return browser.evaluate(QStringLiteral("panel.lcdPixels()")).toString(); }
    // Whether the page's LCD shows `rows` (its first rows) within the step's bound.
    bool pageShowsRows(const QString& rows, int timeoutMs = STEP_LIMIT_MS)
    {
        return QTest::qWaitFor([&] { return pageBits().startsWith(rows); }, timeoutMs);
    }
    // The board's screen as "lcd png" writes it, typed at the run script's terminal.
    QImage boardPicture()
    {
        const QString path = root.path() + QStringLiteral("/board-%1.png").arg(++boardPictures);
        instrument.command(QStringLiteral("lcd png ") + path);
        QImage picture;
        if (!QTest::qWaitFor([&] { return picture.load(path) && picture.width() >= SimLcdScreen::WIDTH * SimLcdPicture::SCALE; }, HANG_BOUND_MS))
            return {};
        return picture;
    }

    ScopedRoot root;
    PanelInstrument instrument{QStringLiteral(OXEL_BUILD_DIR), root.path() + QStringLiteral("/instrument")};
    HeadlessChromium browser;
    QString url;
    int boardPictures = 0;
};

TEST_F(PanelSample, ARunPressedOnThePageShowsMixingSpinningAndTheResultsWithTheirPrintout)
{
    const QString ready = referenceRows([](OxelLcd& lcd) { lcd.display_SYSTEM_READY(); }, SimLcdScreen::HEIGHT);
    const QString mixing = referenceRows([](OxelLcd& lcd) { lcd.display_MIXING_CYCLE(); }, FIXED_ROWS);
    const QString spinning = referenceRows([](OxelLcd& lcd) { lcd.display_CENTRIFUGE_CYCLE(); }, FIXED_ROWS);
    ASSERT_TRUE(pageShowsRows(ready)) << "the page never showed the ready screen";

    // The operator opens the lid, puts an unspun tube in and shuts the lid, all on the page.
    browser.click(QStringLiteral("[data-cmd=\"lid open\"]"));
    ASSERT_TRUE(browser.waitUntil(QStringLiteral("document.getElementById('lid').textContent === 'open'")));
    browser.evaluate(QStringLiteral("document.getElementById('class').value = 'unspun_tube'; document.getElementById('seed').value = '3'"));
    browser.click(QStringLiteral("#putTube"));
    ASSERT_TRUE(browser.waitUntil(QStringLiteral("document.getElementById('tube').textContent === 'unspun_tube seed 3'")));
    browser.click(QStringLiteral("[data-cmd=\"lid close\"]"));
    ASSERT_TRUE(browser.waitUntil(QStringLiteral("document.getElementById('lid').textContent === 'closed'")));
    ASSERT_TRUE(pageShowsRows(ready)) << "the ready screen did not come back with the lid shut";

    // The self test printed its quality-control report before the instrument became idle.
    const int printedBefore = browser.evaluate(QStringLiteral("panel.printouts.length")).toInt();

    // Run from the page's key, once the ready state's machine is set up (it takes no key on the
    // tick it is set up). The operator presses again only when the ready state logs that it still
    // saw the lid open: a second press while the run starts would abort it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return instrument.logCount("IdleFsm: on Entry") > 0; }, STEP_LIMIT_MS));
    const QByteArray lidOpen = "IDLE: Run button ignored --- lid open";
    bool started = false;
    for (int press = 0; press < 10 && !started; ++press) {
        const int refusals = instrument.logCount(lidOpen);
        browser.click(QStringLiteral("[data-key=run]"));
        ASSERT_TRUE(QTest::qWaitFor([&] {
            started = instrument.logCount("RUN_SAMPLE: on entry") > 0;
            return started || instrument.logCount(lidOpen) > refusals;
        }, STEP_LIMIT_MS)) << "the run button was not taken";
    }
    ASSERT_TRUE(started) << "the ready state kept seeing the lid open";
    ASSERT_TRUE(pageShowsRows(mixing)) << "the page never showed the mixing screen";
    ASSERT_TRUE(pageShowsRows(spinning)) << "the page never showed the centrifuge screen";

    // The results are printed; the page shows the printout and, pixel for pixel, the board's
    // results screen (both phases when it blinks).
    ASSERT_TRUE(browser.waitUntil(QStringLiteral("panel.printouts.length > %1").arg(printedBefore), STEP_LIMIT_MS * 2))
        << "no results printout reached the page";
    EXPECT_TRUE(browser.waitUntil(QStringLiteral("document.querySelector('#printouts img').complete && "
                                                 "document.querySelector('#printouts img').naturalHeight > 0")));
    EXPECT_TRUE(browser.evaluate(QStringLiteral("fetch('printouts/' + panel.printouts[0] + '.txt').then(r => r.text())"))
                    .toString().contains(QStringLiteral("Hematology Results")));
    QImage results;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        results = boardPicture();
        const QString shown = pageBits();
        return !results.isNull() && (shown == phaseBits(results, 1) || shown == phaseBits(results, 2));
    }, STEP_LIMIT_MS)) << "the page's LCD never matched the board's";
    EXPECT_FALSE(phaseBits(results, 1).startsWith(spinning));
    EXPECT_FALSE(phaseBits(results, 1).startsWith(mixing));
    if (results.width() > SimLcdScreen::WIDTH * SimLcdPicture::SCALE) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return pageBits() == phaseBits(results, 1); }, HANG_BOUND_MS));
        EXPECT_TRUE(QTest::qWaitFor([&] { return pageBits() == phaseBits(results, 2); }, HANG_BOUND_MS));
    }

    // The picture of the page with the results and their printout, in the build's test folder.
    browser.waitUntil(QStringLiteral("panel.phase === 1"));
    QFile shot(QCoreApplication::applicationDirPath() + QStringLiteral("/panel-sample.png"));
    ASSERT_TRUE(shot.open(QIODevice::WriteOnly));
    EXPECT_GT(shot.write(browser.screenshot()), 0);
}

}  // namespace
