// The screen catalogue: stored pictures of one screen per kind, the results screen's values,
// units and validity marks, the remembered system error, the countdown and the layouts' fit.
#include "LcdBoardFixture.h"

#include "boards/LcdScreenCatalogue.h"
#include "boards/SimLcdPicture.h"
#include "cbc/OxelResultSet.h"
#include "machine/fonts/OxelBitmaps.h"

#include <QDir>
#include <QFile>

#include <cstring>

namespace {

// Language names used only in failure messages, indexed by the same number as
// rig.prefs.currentLanguage (0 English, 1 German and so on).
const char* const LANGUAGE_NAMES[] = {"English", "German", "Spanish", "French", "Italian"};

// Copies both planes' PLANE_BYTES and the display mode into a fresh SimLcdScreen, so the picture
// stays as drawn even when the driver is reinitialized or the screen's kept object is released
// afterwards.
SimLcdScreen screenOf(const OxelLcd& lcd)
{
    SimLcdScreen screen;
    std::memcpy(screen.plane1.data(), lcd.plane1->getImage(), SimLcdScreen::PLANE_BYTES);
    std::memcpy(screen.plane2.data(), lcd.plane2->getImage(), SimLcdScreen::PLANE_BYTES);
    screen.displayMode = lcd.displayMode;
    return screen;
}

// True when the rectangle of both planes is the same in both drivers.
bool sameArea(const OxelLcd& a, const OxelLcd& b, irect r)
{
    // Rows and columns are half-open: top and left are included, bottom and right are not. The
    // scan stops at the first pixel that differs in either plane.
    for (int row = r.top; row < r.bottom; ++row)
        for (int column = r.left; column < r.right; ++column)
            if (a.plane1->getPixel(row, column) != b.plane1->getPixel(row, column) ||
                a.plane2->getPixel(row, column) != b.plane2->getPixel(row, column))
                return false;
    return true;
}

// Sums getPixel over the half-open rectangle. The tests only compare the sum with zero, so it
// works as an "anything drawn here" check.
int inkIn(const LcdImage& plane, irect r)
{
    int n = 0;
    for (int row = r.top; row < r.bottom; ++row)
        for (int column = r.left; column < r.right; ++column)
            n += plane.getPixel(row, column);
    return n;
}

// Adds a second driver, `reference`, that shares the rig's link, preferences and language tables,
// so expected pictures come from the same drawing code.
class LcdScreens : public LcdOnBoard {
protected:
    void SetUp() override
    {
        // The base SetUp runs first because the rig's link, prefs and lang must exist before the
        // reference is tied to them.
        LcdOnBoard::SetUp();
        reference.link = rig.program.link.get();
        reference.init(&rig.prefs, &rig.lang);
    }
    // The link's replies go to the driver under test again before the reference goes.
    void TearDown() override
    {
        // Only the contrast and bias query replies are handed back to the driver under test's
        // recipient.
        QList<int> types{OxelLcd::QUERY_CONTRAST, OxelLcd::QUERY_BIAS};
        rig.program.link->setHandler(lcd.recipient.get(), &types);
    }
    // Draws every catalogue entry with this name; only the last one's returned object is kept. An
    // unknown name draws nothing and leaves the screen as it was.
    void draw(const char* name)
    {
        for (const LcdCatalogueScreen& screen : LcdScreenCatalogue::screens())
            if (std::strcmp(screen.name, name) == 0)
                kept = screen.draw(lcd);
    }
    // A second driver without a board, on which expected texts are drawn by hand.
    OxelLcd reference{QStringLiteral("reference")};
    // Holds whatever the last catalogue draw returned, until the test resets it after reading the
    // picture.
    std::shared_ptr<void> kept;
};

// One screen per kind, compared with the picture stored beside this test. With
// OXEL_WRITE_EXPECTED_SCREENS set the pictures are written instead (look at them before keeping).
TEST_F(LcdScreens, ScreensMatchTheirStoredPictures)
{
    struct Case {
        const char* screen;
        int language;
        const char* file;
    };
    // language is the index put into rig.prefs.currentLanguage before drawing; file is the
    // picture's base name, stored as a .txt under the screens folder.
    const Case cases[] = {
        {"SYSTEM_READY", 0, "system_ready_en"},
        {"SYSTEM_READY", 1, "system_ready_de"},
        {"RESULTS marks, SI", 0, "results_marks_si_en"},
        {"RESULTS valid", 3, "results_valid_fr"},
        {"SYSTEM_ERROR 207", 0, "system_error_207_en"},
        {"MIXING_CYCLE 5:07", 0, "mixing_cycle_en"},
        {"text choice", 0, "text_choice_en"},
    };
    // OXEL_TESTS_DIR is a string literal joined to the relative path at compile time.
    const QString folder = QStringLiteral(OXEL_TESTS_DIR "/machine/lcd/screens/");
    const bool write = qEnvironmentVariableIsSet("OXEL_WRITE_EXPECTED_SCREENS");
    for (const Case& c : cases) {
        // Each case starts from a reinitialized driver, so no earlier screen shows through.
        lcd.reinitialize();
        rig.prefs.currentLanguage = c.language;
        draw(c.screen);
        // The picture is rendered before `kept` is released, so anything the screen's object keeps
        // alive is still there while it is read.
        const QString picture = SimLcdPicture::text(screenOf(lcd));
        kept.reset();
        QFile file(folder + QLatin1String(c.file) + QStringLiteral(".txt"));
        // In write mode each picture is saved and the comparison is skipped, so the test passes
        // whatever was drawn.
        if (write) {
            QDir().mkpath(folder);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(picture.toUtf8());
            continue;
        }
        // A missing picture fails with its path rather than comparing against empty text.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        // Both sides are compared as std::string, so a mismatch prints the whole text of both
        // pictures.
        EXPECT_EQ(QString::fromUtf8(file.readAll()).toStdString(), picture.toStdString()) << c.file;
    }
    rig.prefs.currentLanguage = 0;
}

// Every text of every screen stays inside its window in every language: the serial line with a
// 13-digit number, the French operator-ID choice and the SI unit "mmol/L" included.
TEST_F(LcdScreens, EveryScreenFitsItsWindowInEveryLanguage)
{
    QStringList overflowing;
    // The driver appends any text that does not fit its window to this list; it is emptied before
    // each screen so a failure names only that screen's texts.
    lcd.overflowingTexts = &overflowing;
    for (int language = 0; language < LanguageHandler::LANGUAGES; ++language) {
        rig.prefs.currentLanguage = language;
        for (const LcdCatalogueScreen& screen : LcdScreenCatalogue::screens()) {
            lcd.reinitialize();
            overflowing.clear();
            // `keep` holds the screen's returned object until the end of this iteration, while the
            // check runs.
            auto keep = screen.draw(lcd);
            EXPECT_TRUE(overflowing.isEmpty()) << screen.name << " in " << LANGUAGE_NAMES[language] << ": "
                                               << overflowing.join(QStringLiteral("; ")).toStdString();
        }
    }
    // The list is a local variable, so the driver's pointer to it is cleared before the list goes
    // out of scope.
    lcd.overflowingTexts = nullptr;
    rig.prefs.currentLanguage = 0;
}

// The value of one result line against the same text drawn by hand right-aligned to column 128,
// its units from column 130.
TEST_F(LcdScreens, ResultValuesFollowUnitsLanguageAndValidity)
{
    struct Case {
        int language;
        int units;
        OxelResultSet::param param;
        double value;
        OxelResult::valid validity;
        int row;
        const char* plane1;
        const char* plane2;  // null: plane 2 stays empty in the value area
        const char* unitText;
    };
    // units selects rig.prefs.hemaUnits (0 or 1). plane1 and plane2 are the four-character texts
    // expected right-aligned at column 128. unitText null means a "%" is expected on the value's
    // own row instead.
    const Case cases[] = {
        {0, 1, OxelResultSet::HGB, 14.0, OxelResult::Valid, 16, " 8π7", nullptr, "mmol/L"},
        {1, 1, OxelResultSet::HGB, 14.0, OxelResult::Valid, 16, " 8κ7", nullptr, "mmol/l"},
        {0, 0, OxelResultSet::HGB, 14.0, OxelResult::Valid, 16, "14π0", nullptr, "g/dL"},
        {0, 0, OxelResultSet::PLT, 250.0, OxelResult::Valid, 117, " 250", nullptr, "x10λL"},
        {0, 0, OxelResultSet::HCT, 42.5, OxelResult::Unfound, 3, "--π-", "-- -", nullptr},
        {2, 0, OxelResultSet::HCT, 42.5, OxelResult::NoReport, 3, "--κ-", "-- -", nullptr},
        {0, 0, OxelResultSet::PLT, 250.0, OxelResult::Over, 117, "----", "----", "x10λL"},
        // Below the first limit: the value in both planes, converted like a valid one.
        {0, 1, OxelResultSet::HGB, 4.0, OxelResult::L1Under, 16, " 2π5", " 2π5", "mmol/L"},
        {1, 1, OxelResultSet::MCHC, 30.0, OxelResult::L1Under, 29, "18κ6", "18κ6", "mmol/l"},
        {0, 0, OxelResultSet::HGB, 4.0, OxelResult::L1Under, 16, " 4π0", " 4π0", "g/dL"},
        {0, 1, OxelResultSet::WBC, 2.5, OxelResult::L1Under, 52, " 2π5", " 2π5", "x10λL"},
        {0, 0, OxelResultSet::PGRANS, 56.0, OxelResult::ForceTrue, 78, "----", "----", nullptr},
    };
    for (const Case& c : cases) {
        rig.prefs.currentLanguage = c.language;
        rig.prefs.hemaUnits = c.units;
        // Each case builds a fresh valid set, so only the one parameter changed here differs from
        // the all-valid screen.
        auto set = LcdScreenCatalogue::validResults();
        OxelResult* r = set->getResult(c.param);
        r->set(c.value);
        r->setValidity(c.validity);
        lcd.reinitialize();
        lcd.display_RESULTS(*set);
        reference.reinitialize();
        // A negative column right-aligns: a text w pixels wide ends at column 128 and starts at
        // 128 - w.
        reference.write_text_lcdwin(c.row, -128, c.plane1, OxelLcd::resultfont, OxelLcd::SOURCE);
        if (c.plane2) {
            // The second-plane text needs currentPlane switched to plane 2. It is switched back at
            // once so the units below go to plane 1.
            reference.currentPlane = reference.plane2;
            reference.write_text_lcdwin(c.row, -128, c.plane2, OxelLcd::resultfont, OxelLcd::SOURCE);
            reference.currentPlane = reference.plane1;
        }
        // Units go one row lower in the thin font from column 130. Percentages use the result font
        // on the value's own row.
        if (c.unitText)
            reference.write_text_lcdwin(c.row + 1, 130, c.unitText, OxelLcd::thinfont, OxelLcd::SOURCE);
        else
            reference.write_text_lcdwin(c.row, 130, "%", OxelLcd::resultfont, OxelLcd::SOURCE);
        // The compared area is 13 rows from the value's row over columns 92 to 159, which covers
        // the value and its units.
        EXPECT_TRUE(sameArea(lcd, reference, {c.row, 92, c.row + 13, 160})) << c.plane1;
        // Only a Valid result keeps display mode 1; every other validity in the table expects
        // 0x109, the value the windows test sees sent for BLINK_DISPLAY_MODE.
        EXPECT_EQ(lcd.displayMode, c.validity == OxelResult::Valid ? 1 : 0x109) << c.plane1;
    }
    rig.prefs.currentLanguage = 0;
    rig.prefs.hemaUnits = 0;
}

TEST_F(LcdScreens, AllValidResultsKeepModeOneAndPlaneTwoEmpty)
{
    auto set = LcdScreenCatalogue::validResults();
    lcd.display_RESULTS(*set);
    EXPECT_EQ(lcd.displayMode, 1);
    // Plane 2 is empty over the whole 160 x 160 screen when nothing needs marking.
    EXPECT_EQ(inkIn(*lcd.plane2, {0, 0, 160, 160}), 0);
    // No error: nothing below the results.
    EXPECT_EQ(inkIn(*lcd.plane1, {130, 0, 160, 160}), 0);
}

TEST_F(LcdScreens, ErrorLineNamesTheTypeAndIdOfThePrimaryError)
{
    struct Case {
        OxelResultSet::errors error;
        const char* line;
    };
    const Case cases[] = {
        {OxelResultSet::NO_FLOAT_BOTTOM, "Tube Error (11)"},
        {OxelResultSet::LOW_FILL_ERROR, "Low Fill Error (1)"},
        {OxelResultSet::HIGH_FILL_ERROR, "High Fill Error (2)"},
    };
    for (const Case& c : cases) {
        // A fresh valid set for each case, so only the error set here is primary.
        auto set = LcdScreenCatalogue::validResults();
        set->setError(c.error);
        lcd.reinitialize();
        lcd.display_RESULTS(*set);
        reference.reinitialize();
        // Column 200 centres the text: a separator in the small font at row 130 and the error line
        // at row 140.
        reference.write_text_lcdwin(130, 200, "--------------------", OxelLcd::smallfont, OxelLcd::SOURCE);
        reference.write_text_lcdwin(140, 200, c.line, OxelLcd::resultfont, OxelLcd::SOURCE);
        // Rows 130 to 159 hold the whole error area.
        EXPECT_TRUE(sameArea(lcd, reference, {130, 0, 160, 160})) << c.line;
    }
}

// The error line is composed in 40 bytes: a long label is cut there, never written past it, and
// never in the middle of a character.
TEST(LcdErrorLine, IsBoundedToItsBufferOnWholeCharacters)
{
    struct Case {
        const char* label;
        int id;
        const char* line;
    };
    // The buffer takes at most 39 bytes plus the terminator. Examples: 37 letters plus the 2-byte
    // é fit exactly (39 + 1). With 38 letters the é would end at byte 40, so it is dropped and the
    // id suffix too. A 47-letter label with id 1234 is cut to 39 letters. An empty label leaves
    // just " (7)".
    const Case cases[] = {
        {"Tube Error", 11, "Tube Error (11)"},
        {"", 7, " (7)"},
        // 38 letters, then "é" (2 bytes) would end at byte 40: the letter is dropped whole.
        {"abcdefghijklmnopqrstuvwxyzabcdefghijkl\u00e9", 5, "abcdefghijklmnopqrstuvwxyzabcdefghijkl"},
        {"abcdefghijklmnopqrstuvwxyzabcdefghijk\u00e9", 5, "abcdefghijklmnopqrstuvwxyzabcdefghijk\u00e9"},
        {"abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstu", 1234, "abcdefghijklmnopqrstuvwxyzabcdefghijklm"},
    };
    for (const Case& c : cases) {
        // Eight guard bytes of '#' after the 40 handed to formatErrorLine show any write past the
        // stated size.
        char line[48];
        std::memset(line, '#', sizeof line);
        // The label is encoded as UTF-8, so é takes two bytes; that is the case the
        // whole-character rule is about.
        OxelLcd::formatErrorLine(line, 40, QString(c.label).toUtf8().constData(), c.id);
        EXPECT_STREQ(line, QString(c.line).toUtf8().constData());
        for (int i = 40; i < 48; ++i)
            EXPECT_EQ(line[i], '#') << "written past the buffer";
    }
}

TEST_F(LcdScreens, FirstSystemErrorIsRememberedForever)
{
    // With no error latched yet, redisplay draws nothing at all.
    lcd.redisplay_SYSTEM_ERROR();
    EXPECT_EQ(inkIn(*lcd.plane1, {0, 0, 160, 160}), 0) << "nothing remembered yet";

    lcd.display_SYSTEM_ERROR(207, "Motor|Stalled");
    // A copy of plane 1 as the first error drew it, compared after the later error and a
    // reinitialize.
    const LcdImage first(*lcd.plane1);
    lcd.display_SYSTEM_ERROR(9, "Lamp");
    reference.display_SYSTEM_ERROR(9, "Lamp");
    // The second call still draws its own code and text; only the remembered error stays the
    // first.
    EXPECT_TRUE(sameArea(lcd, reference, {0, 0, 160, 160})) << "a later error draws its own arguments";
    lcd.reinitialize();
    // The latch survives reinitialize: redisplay brings back error 207's picture, not error 9's.
    lcd.redisplay_SYSTEM_ERROR();
    EXPECT_EQ(std::memcmp(lcd.plane1->getImage(), first.getImage(), LcdImage::PIXEL_BYTES), 0);
    EXPECT_EQ(lcd.latchedErrorCode, 207);
    EXPECT_EQ(lcd.displayMode, 1);
}

TEST_F(LcdScreens, SystemErrorShowsClassCodeAndUpToThreeTrimmedLines)
{
    // The message is split at '|' and each piece trimmed. Only the first three pieces count, so
    // the blank third piece leaves its row empty and "Four" is never drawn. Text lines are 13 rows
    // apart, from row 110.
    lcd.display_SYSTEM_ERROR(207, "  One |Two|  |Four");
    reference.clear();
    reference.display_ZUBOXEL();
    reference.write_bitmap_lcdwin(48, 28, OxelBitmaps::Exclamation, OxelLcd::SOURCE);
    reference.write_text_lcdwin(67, 110, "E2", OxelLcd::largefont, OxelLcd::SOURCE);
    reference.write_text_lcdwin(87, 124, "207", OxelLcd::mediumfont, OxelLcd::SOURCE);
    reference.write_text_lcdwin(110, 200, "One", OxelLcd::mediumfont, OxelLcd::SOURCE);
    reference.write_text_lcdwin(123, 200, "Two", OxelLcd::mediumfont, OxelLcd::SOURCE);
    EXPECT_TRUE(sameArea(lcd, reference, {0, 0, 160, 160}));

    // The code is zero-padded to three digits: 9 becomes "009". Only the code's area is compared,
    // because the reference still shows the earlier lines.
    lcd.display_SYSTEM_ERROR(9, "");
    reference.write_text_lcdwin(87, 124, "009", OxelLcd::mediumfont, OxelLcd::SOURCE);
    EXPECT_TRUE(sameArea(lcd, reference, {87, 124, 100, 160}));
}

TEST_F(LcdScreens, RecoverableErrorPutsTheCodeUnderTheLinesDrawn)
{
    struct Case {
        const char* message;
        int codeRow;
    };
    // The code row depends on the message: 70 with no text, 90 for two pieces, 110 for four. Two
    // translated lines (ids 213 and 214) follow 20 and 40 rows below it.
    for (const Case& c : {Case{"", 70}, Case{"Lid|Not Closed", 90}, Case{"a|b|c|d", 110}}) {
        lcd.display_SYSTEM_RECOV_ERROR(412, c.message);
        reference.clear();
        reference.write_text_lcdwin(c.codeRow, 200, "(412)", OxelLcd::mediumfont, OxelLcd::SOURCE);
        reference.write_intl_lcdwin(c.codeRow + 20, 200, 213, OxelLcd::largefont);
        reference.write_intl_lcdwin(c.codeRow + 40, 200, 214, OxelLcd::largefont);
        // Only rows from the code row down are compared, so the message lines above are not
        // checked here.
        EXPECT_TRUE(sameArea(lcd, reference, {c.codeRow, 0, 160, 160})) << c.message;
    }
    // A recoverable error is not latched; the code stays -1.
    EXPECT_EQ(lcd.latchedErrorCode, -1);
}

TEST_F(LcdScreens, CountdownDrawsOnlyTimesInRange)
{
    // Minutes are padded to width two and seconds to two digits: 5 and 7 give " 5:07". In English
    // the line is at row 112.
    lcd.display_time_remaining(5, 7);
    reference.write_text_lcdwin(112, 50, " 5:07", OxelLcd::largefont, OxelLcd::SOURCE);
    EXPECT_TRUE(sameArea(lcd, reference, {0, 0, 160, 160}));

    rig.prefs.currentLanguage = 1;
    lcd.display_time_remaining(5, 8);
    // In German the same countdown sits at row 137; the reference keeps the earlier line too, as
    // the driver does.
    reference.write_text_lcdwin(137, 50, " 5:08", OxelLcd::largefont, OxelLcd::SOURCE);
    EXPECT_TRUE(sameArea(lcd, reference, {0, 0, 160, 160}));
    rig.prefs.currentLanguage = 0;

    const LcdImage before(*lcd.plane1);
    // Minutes of 100 or -1 and seconds of 60 or -1 are out of range and leave plane 1 untouched.
    for (const auto& [m, s] : {std::pair{100, 0}, {-1, 0}, {0, 60}, {0, -1}}) {
        lcd.display_time_remaining(m, s);
        EXPECT_EQ(std::memcmp(lcd.plane1->getImage(), before.getImage(), LcdImage::PIXEL_BYTES), 0) << m << ":" << s;
    }
}

TEST_F(LcdScreens, AbortingShowsOneOrTwoLinesAndTheEmptyThird)
{
    // The third line, id 56, is empty in every language of the tables, so three lines look like two.
    for (const auto& [lines, bottom] : {std::pair{1, 54 + 19}, {2, 76 + 19}, {3, 76 + 19}, {4, 76 + 19}}) {
        lcd.display_ABORTING(lines);
        EXPECT_GT(inkIn(*lcd.plane1, {bottom - 19, 0, bottom, 160}), 0) << lines;
        EXPECT_EQ(inkIn(*lcd.plane1, {bottom, 0, 160, 160}), 0) << lines;
    }
}

TEST_F(LcdScreens, RunButtonLineStartsAtZeroWhenTooWide)
{
    // An 80-wide window too narrow for the centred line: "Press " starts at column 0, and the
    // button bitmap follows at its width, 9 rows above the text's row.
    lcd.open_lcdwin(0, 0, 80, 90);
    lcd.display_OXEL_line(10, 200, 9, OxelLcd::largefont);
    reference.open_lcdwin(0, 0, 80, 90);
    reference.write_text_lcdwin(19, 0, "Press ", OxelLcd::largefont, OxelLcd::SOURCE);
    reference.write_bitmap_lcdwin(10, OxelLcd::largefont.getTextWidth("Press "), OxelBitmaps::OxelButton,
                                  OxelLcd::SOURCE);
    EXPECT_TRUE(sameArea(lcd, reference, {0, 0, 80, 90}));
}

TEST_F(LcdScreens, SystemCheckShowsTheSerialLineOnlyOnceKnown)
{
    lcd.display_SYSTEM_CHECK();
    // Without a serial number, rows 129 to 141 stay blank while rows 145 to 157 still carry the
    // rest of the screen.
    EXPECT_EQ(inkIn(*lcd.plane1, {129, 0, 142, 160}), 0);
    EXPECT_GT(inkIn(*lcd.plane1, {145, 0, 158, 160}), 0);
    lcd.serialNumber = QStringLiteral("OX1234");
    lcd.display_SYSTEM_CHECK();
    // Once known, the serial line is centred at row 129 in the medium font.
    reference.write_text_lcdwin(129, 200, "Instr. s/n  OX1234", OxelLcd::mediumfont, OxelLcd::SOURCE);
    EXPECT_TRUE(sameArea(lcd, reference, {129, 0, 142, 160}));
}

// A serial line wider than the screen in the medium font, as with the usual 13-digit number, is
// written whole in the thin font; one exactly as wide as the screen keeps the medium font.
TEST_F(LcdScreens, SerialLineTooWideForTheMediumFontTakesTheThinOne)
{
    struct Case {
        int language;
        const char* serial;
        const char* line;
        const OxelFont& font;
    };
    const Case cases[] = {
        {0, "1234567890123", "Instr. s/n  1234567890123", OxelLcd::thinfont},
        {1, "1234567890123", "Serien-Nr.  1234567890123", OxelLcd::thinfont},
        {1, "12345678", "Serien-Nr.  12345678", OxelLcd::mediumfont},
        {0, "AE12345678901", "Instr. s/n  AE12345678901", OxelLcd::mediumfont},
    };
    // This line is exactly the screen's width in the medium font. The fourth case shows the thin
    // font is taken only when the line is wider, not when it is equal.
    ASSERT_EQ(OxelLcd::mediumfont.getTextWidth("Instr. s/n  AE12345678901"), LcdImage::WIDTH);
    for (const Case& c : cases) {
        rig.prefs.currentLanguage = c.language;
        lcd.reinitialize();
        lcd.serialNumber = QString::fromLatin1(c.serial);
        lcd.display_SYSTEM_CHECK();
        reference.reinitialize();
        reference.write_text_lcdwin(129, 200, c.line, c.font, OxelLcd::SOURCE);
        EXPECT_TRUE(sameArea(lcd, reference, {129, 0, 142, 160})) << c.line;
    }
    rig.prefs.currentLanguage = 0;
}

}  // namespace
