// The menu framework: selection over codes, the key dispatch and the redraw of a menu.
#include "MenuRig.h"

#include "machine/DebugPrintCapture.h"
#include "menus/PrinterSettingsMenu.h"

namespace {

using MenuFramework = MenuTest;

}  // namespace

// The selection runs over the codes 1..maxCode and wraps; headings and the separator of the
// printer table are never selected, and a menu without a table keeps its selection.
TEST_F(MenuFramework, UpAndDownMoveOverCodesAndWrap)
{
    MenuBase printer(nullptr, "Printer", &PrinterSettingsMenu::printermenu, &lcd);
    MenuBase bare(nullptr, "Bare", nullptr, &lcd);
    const struct {
        MenuBase* menu;
        unsigned key;
        int selection;
    } steps[] = {
        {&printer, UP, 5},   {&printer, UP, 4},   {&printer, DOWN, 5}, {&printer, DOWN, 1},
        {&printer, DOWN, 2}, {&printer, DOWN, 3}, {&bare, UP, 1},      {&bare, DOWN, 1},
    };
    for (const auto& s : steps) {
        EXPECT_EQ(s.menu->keyPress(s.key), s.menu);
        EXPECT_EQ(s.menu->selection, s.selection) << s.menu->name << " key " << s.key;
    }
}

TEST_F(MenuFramework, OtherKeysAreLoggedAsUnrecognisedAndChangeNothing)
{
    rootMenu.selection = 2;
    DebugPrintCapture prints;
    for (const unsigned key : {0x01000010u, 0x01000011u, 0x01000016u, 0x01000017u})
        EXPECT_EQ(rootMenu.keyPress(key), &rootMenu);
    const QString printed = prints.take();
    for (const char* code : {"16777232", "16777233", "16777238", "16777239"})
        EXPECT_TRUE(printed.contains(QStringLiteral(": UNRECOGNIZED KEY code = %1\n").arg(QLatin1String(code)))) << code;
    EXPECT_EQ(rootMenu.selection, 2);
    EXPECT_EQ(rootMenu.keyPress(ESC), nullptr);
    EXPECT_EQ(rootMenu.keyPress(ENTER), &rootMenu);
}

// Redrawn after a language change, a menu shows only the new language: the band cleared first
// takes the longer texts of the old one away.
TEST_F(MenuFramework, RedrawAfterALanguageChangeLeavesNoOldText)
{
    expectScreen("root_en");
    rig.prefs.currentLanguage = OxelPreferences::GERMAN;
    rootMenu.display();
    expectScreen("root_de");
    rig.prefs.currentLanguage = OxelPreferences::ENGLISH;
    rootMenu.display();
    expectScreen("root_en");
}

TEST_F(MenuFramework, TheArrowFollowsTheSelection)
{
    press(DOWN);
    expectScreen("root_second_selected");
    press(DOWN);
    expectScreen("root_en");
}
