// The contrast menu: one bounded step per key from the contrast the board read back.
#include "MenuRig.h"

#include "menus/LcdContrastMenu.h"

namespace {

using ContrastMenu = MenuTest;

}  // namespace

TEST_F(ContrastMenu, StepsStayWithinTheRangeWhateverTheBoardReadsBack)
{
    const struct {
        int held;
        unsigned key;
        int sentValue;
    } cases[] = {
        {0, UP, 140},     {0, DOWN, 140},   {180, UP, 185},  {180, DOWN, 175}, {215, UP, 220},
        {220, UP, 220},   {145, DOWN, 140}, {140, DOWN, 140}, {300, DOWN, 220}, {300, UP, 220},
    };
    open(new LcdContrastMenu(&rootMenu, &lcd));
    expectScreen("contrast_dialog");
    for (const auto& c : cases) {
        board.answerQueries(words({c.held}));
        ASSERT_EQ(lcd.get_lcd_contrast(), unsigned(c.held));
        board.answerQueries(words({c.sentValue}));
        forgetSent();
        press(c.key);
        EXPECT_EQ(current->name, std::string("LcdContrastMenu"));
        QList<QByteArray> contrasts;
        for (const RecordingLcdBoard::Sent& p : sent())
            if (p.type == OxelLcd::SET_CONTRAST)
                contrasts.append(p.payload);
        EXPECT_EQ(contrasts, QList<QByteArray>{words({c.sentValue})}) << c.held << (c.key == UP ? " up" : " down");
        EXPECT_EQ(lcd.contrast.load(), c.sentValue);
    }
    expectScreen("contrast_dialog");
}

// Enter and Escape close the dialog and keep the contrast: nothing is sent, nothing undone.
TEST_F(ContrastMenu, LeavingKeepsTheContrast)
{
    for (const unsigned key : {ENTER, ESC}) {
        open(new LcdContrastMenu(&rootMenu, &lcd));
        board.answerQueries(words({200}));
        press(UP);
        forgetSent();
        press(key);
        EXPECT_EQ(current, &rootMenu);
        expectScreen("root_en");
        for (const RecordingLcdBoard::Sent& p : sent())
            EXPECT_NE(p.type, OxelLcd::SET_CONTRAST);
        EXPECT_EQ(lcd.contrast.load(), 200);
    }
}

// German breaks the dialog's lines its own way: "Zur Kontrasteinstellung", "ū oder đ drücken",
// "Zum Beenden", "ESC oder ē drücken", the key symbols drawn by the font.
TEST_F(ContrastMenu, TheGermanDialogHasItsOwnFourLines)
{
    rig.prefs.currentLanguage = OxelPreferences::GERMAN;
    rootMenu.display();
    open(new LcdContrastMenu(&rootMenu, &lcd));
    expectScreen("contrast_dialog_de");
}
