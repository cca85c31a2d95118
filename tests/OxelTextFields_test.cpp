// The text entry and choice fields on the LCD: echo with the cursor cell, redraw only on change,
// the choice window's layout and the key letters in each language.
#include "OxelTextChoice.h"
#include "OxelTextEntry.h"

#include "machine/lcd/LcdBoardFixture.h"

#include <QLineEdit>

#include <cstring>

namespace {

// Two displays match when both of their planes are equal byte for byte over the full image size.
bool samePlanes(const OxelLcd& a, const OxelLcd& b)
{
    return std::memcmp(a.plane1->getImage(), b.plane1->getImage(), LcdImage::PIXEL_BYTES) == 0 &&
           std::memcmp(a.plane2->getImage(), b.plane2->getImage(), LcdImage::PIXEL_BYTES) == 0;
}

// The reference display shares the rig's link, preferences and language. Drawing on it by hand
// gives the expected image for the field under test. forgetSent clears the recorded traffic, so
// bandsSent counts only what is sent afterwards.
class TextFields : public LcdOnBoard {
protected:
    void SetUp() override
    {
        LcdOnBoard::SetUp();
        reference.link = rig.program.link.get();
        reference.init(&rig.prefs, &rig.lang);
        forgetSent();
    }
    void TearDown() override
    {
        // This points the link's contrast and bias replies back at the tested display's recipient
        // and restores English, which ChoiceKeysFollowTheLanguage changes.
        QList<int> types{OxelLcd::QUERY_CONTRAST, OxelLcd::QUERY_BIAS};
        rig.program.link->setHandler(lcd.recipient.get(), &types);
        rig.prefs.currentLanguage = OxelPreferences::ENGLISH;
    }
    int bandsSent() { return int(bandRows(sent(), OxelLcd::PLANE1_BAND).size()); }

    OxelLcd reference{QStringLiteral("reference")};
    QLineEdit edit;
};

TEST_F(TextFields, EntryEchoesTextWithTheCursorCellUnderlined)
{
    edit.setText(QStringLiteral("S"));  // typed before the field existed; cursor at the end
    {
        // Construction opens one window but draws nothing. The line edit's text first appears on
        // the display at update().
        OxelTextEntry entry(&edit, &lcd);
        EXPECT_EQ(lcd.windepth, 1);
        EXPECT_EQ(entry.getText(), QString()) << "nothing drawn yet";
        entry.update();
        EXPECT_EQ(entry.getText(), QStringLiteral("S"));
        reference.display_TEXT_INPUT_win();
        // The expected text carries a trailing space, so a cursor at the end (position 1 after
        // "S") has a cell to underline.
        reference.update_TEXT_INPUT("S ", 1);
        EXPECT_TRUE(samePlanes(lcd, reference));

        forgetSent();
        entry.update();
        EXPECT_EQ(bandsSent(), 0) << "no change, no redraw";

        // Only the cursor moves, and that alone triggers a redraw.
        edit.setCursorPosition(0);
        entry.update();
        reference.update_TEXT_INPUT("S ", 0);
        EXPECT_TRUE(samePlanes(lcd, reference));
        EXPECT_GT(bandsSent(), 0);

        edit.setText(QStringLiteral("S1"));
        entry.update();
        reference.update_TEXT_INPUT("S1 ", 2);
        EXPECT_TRUE(samePlanes(lcd, reference));
        EXPECT_EQ(entry.getText(), QStringLiteral("S1"));
    }
    EXPECT_EQ(lcd.windepth, 0) << "the destructor closes the window";
}

TEST_F(TextFields, ChoiceListsItsRowsInAWindowAtTheGivenTop)
{
    edit.setText(QStringLiteral("abc"));
    // Constructing the choice empties the line edit.
    OxelTextChoice choice(&edit, &lcd);
    EXPECT_EQ(edit.text(), QString()) << "only keys typed from now on count";
    // Rows appear in the order they were added, with values 1, 2 and 0. In the reference drawing,
    // row i is at y = 2 + 12·i, with the key at x = 2 and the text at x = 25.
    choice.add(1, 115);
    choice.add(2, 116);
    choice.add(0, 117);
    choice.show(75);
    const irect r = lcd.winptr->r;
    EXPECT_EQ((std::array{r.top, r.left, r.bottom, r.right}), (std::array{75, 0, 117, 160}));
    reference.open_lcdwin(75, 0, 117, 160);
    reference.clear_lcdwin();
    const char* rows[][2] = {{"S", "for Sample ID"}, {"O", "for Operator ID"}, {"ESC", "to cancel"}};
    for (int i = 0; i < 3; ++i) {
        reference.write_text_lcdwin(2 + 12 * i, 2, rows[i][0], OxelLcd::mediumfont, OxelLcd::SOURCE);
        reference.write_text_lcdwin(2 + 12 * i, 25, rows[i][1], OxelLcd::mediumfont, OxelLcd::SOURCE);
    }
    EXPECT_TRUE(samePlanes(lcd, reference));
}

// A fresh choice is built for each language. A single letter matches in either case. "so", "1" and
// "ESC" are not single row letters, so they return -1. Every typed text is cleared after update.
TEST_F(TextFields, ChoiceKeysFollowTheLanguage)
{
    struct Case {
        int language;
        const char* typed;
        int value;
    };
    const Case cases[] = {
        {OxelPreferences::ENGLISH, "S", 1},  {OxelPreferences::ENGLISH, "s", 1},
        {OxelPreferences::ENGLISH, "o", 2},  {OxelPreferences::ENGLISH, "O", 2},
        {OxelPreferences::ENGLISH, "x", -1}, {OxelPreferences::ENGLISH, "so", -1},
        {OxelPreferences::ENGLISH, "1", -1}, {OxelPreferences::ENGLISH, "ESC", -1},
        {OxelPreferences::GERMAN, "p", 1},   {OxelPreferences::GERMAN, "B", 2},
        {OxelPreferences::GERMAN, "S", -1},  {OxelPreferences::SPANISH, "e", 1},
        {OxelPreferences::FRENCH, "t", 1},   {OxelPreferences::FRENCH, "o", 2},
        {OxelPreferences::ITALIAN, "c", 1},  {OxelPreferences::ITALIAN, "o", 2},
    };
    for (const Case& c : cases) {
        rig.prefs.currentLanguage = c.language;
        OxelTextChoice choice(&edit, &lcd);
        choice.add(1, 115);
        choice.add(2, 116);
        choice.add(0, 117);
        choice.show(75);
        EXPECT_EQ(choice.update(), -1) << "nothing typed";
        edit.setText(QString::fromUtf8(c.typed));
        EXPECT_EQ(choice.update(), c.value) << c.language << " " << c.typed;
        EXPECT_EQ(edit.text(), QString()) << "a typed text is used up";
    }
}

// find("") returns 0, the cancel row's value. update() skips empty text and returns -1 for a
// blank, clearing it either way.
TEST_F(TextFields, EmptyLineIsLeftAloneAndTheCancelRowNeverMatches)
{
    OxelTextChoice choice(&edit, &lcd);
    choice.add(0, 117);
    choice.add(1, 115);
    EXPECT_EQ(choice.find(""), 0) << "find compares bytes; update never looks up an empty text";
    EXPECT_EQ(choice.find("S"), 1);
    EXPECT_EQ(choice.update(), -1);
    edit.setText(QStringLiteral(" "));
    EXPECT_EQ(choice.update(), -1);
    EXPECT_EQ(edit.text(), QString());
}

}  // namespace
