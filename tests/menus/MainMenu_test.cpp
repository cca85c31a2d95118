// The main menu under the menu host: every child opens and gives the main menu back as it was,
// and leaving the main menu leaves the menu system.
#include "MenuHostRig.h"

#include "menus/NonMenu.h"

namespace {

using MainMenuTest = MenuHostTest;
using NonMenuTest = MenuTest;

}  // namespace

TEST_F(MainMenuTest, TheFirstEntryShowsTheOptionsWithTheFirstRowSelected)
{
    EXPECT_EQ(currentName(), "MainMenu");
    EXPECT_EQ(main->selection, 1);
    expectScreen("main_en");
}

// Each row opens its child above the main menu; whichever way the child is left, the main menu
// is current again with the row that opened it selected and its screen as before.
TEST_F(MainMenuTest, EveryRowOpensItsChildAndLeavingItRestoresTheMainMenu)
{
    const struct {
        int row;
        const char* child;
        std::initializer_list<unsigned> leave;
    } rows[] = {
        {1, "LcdContrastMenu", {ESC}},       {1, "LcdContrastMenu", {ENTER}},
        {2, "DateTimeMenu", {ESC}},          {3, "PrinterSettingsMenu", {ESC}},
        {3, "PrinterSettingsMenu", {UP, ENTER}}, {4, "SupportMenu", {ESC}},
        {4, "SupportMenu", {UP, ENTER}},     {5, "LanguageMenu", {ESC}},
        {5, "LanguageMenu", {UP, ENTER}},    {6, "UnitsMenu", {ESC}},
        {6, "UnitsMenu", {UP, ENTER}},       {7, "ShippingPrepMenu", {ESC}},
        {7, "ShippingPrepMenu", {ENTER}},
    };
    for (const auto& r : rows) {
        select(r.row);
        const QString before = screen();
        key(ENTER);
        ASSERT_EQ(currentName(), r.child) << "row " << r.row;
        EXPECT_EQ(host.currentMenu()->parent, main);
        EXPECT_NE(screen(), before) << r.child << " drew nothing";
        for (const unsigned k : r.leave)
            key(k);
        ASSERT_EQ(host.currentMenu(), main) << r.child;
        EXPECT_EQ(main->selection, r.row);
        EXPECT_EQ(screen().toStdString(), before.toStdString()) << r.child;
    }
    EXPECT_EQ(exits.count(), 0);
}

// Escape, and Enter on EXIT, each emit one MENU_EXIT; the main menu stays current with its
// selection and is drawn once more.
TEST_F(MainMenuTest, EscapeAndExitLeaveTheMenuSystemOncePerKey)
{
    key(ESC);
    ASSERT_EQ(exits.count(), 1);
    EXPECT_EQ(exits.takeFirst().at(0).value<e_msg>(), MENU_EXIT);
    EXPECT_EQ(host.currentMenu(), main);
    expectScreen("main_en");

    key(UP);
    EXPECT_EQ(main->selection, 8);
    key(ENTER);
    ASSERT_EQ(exits.count(), 1);
    EXPECT_EQ(exits.takeFirst().at(0).value<e_msg>(), MENU_EXIT);
    EXPECT_EQ(host.currentMenu(), main);
    // Entering again shows the row it was left on.
    lcd.clear();
    host.enable(true);
    EXPECT_EQ(main->selection, 8);
    key(DOWN);
    EXPECT_EQ(main->selection, 1);
    expectScreen("main_en");
    EXPECT_EQ(exits.count(), 0);
}

// The time slice runs whether the menus are shown or not: the main menu and the support menu
// never ask to be left.
TEST_F(MainMenuTest, TheTimeSliceLeavesNoMenuThatDoesNotAskForIt)
{
    for (int slice = 0; slice < 4; ++slice)
        host.menuSlice_2Hz();
    EXPECT_EQ(host.currentMenu(), main);
    select(4);
    key(ENTER);
    for (int slice = 0; slice < 4; ++slice)
        host.menuSlice_2Hz();
    EXPECT_EQ(currentName(), "SupportMenu");
    EXPECT_EQ(exits.count(), 0);
}

TEST_F(MainMenuTest, KeysNoMenuKnowsRedrawTheSameMenu)
{
    select(3);
    const QString before = screen();
    for (const unsigned code : {0x01000010u, 0x01000011u, 0x01000016u, 0x01000017u}) {
        key(code);
        EXPECT_EQ(host.currentMenu(), main);
        EXPECT_EQ(main->selection, 3);
    }
    EXPECT_EQ(screen(), before);
    EXPECT_EQ(exits.count(), 0);
}

// A language chosen in the language menu shows at once in the main menu it returns to.
TEST_F(MainMenuTest, ANewLanguageShowsInTheMainMenuOnReturn)
{
    select(5);
    key(ENTER);
    key(ENTER);  // German, the language menu's first row
    key(UP);
    key(ENTER);  // EXIT saves it
    ASSERT_EQ(host.currentMenu(), main);
    EXPECT_EQ(rig.prefs.currentLanguage, int(OxelPreferences::GERMAN));
    expectScreen("main_de_language_selected");
}

// A menu with nothing on the screen: Escape opens the main menu above it, the other keys keep it.
TEST_F(NonMenuTest, EscapeOpensTheMainMenuAboveIt)
{
    SampleData sample{QStringLiteral("/root/data/")};
    auto* none = new NonMenu(&rootMenu, &lcd, &sample);
    open(none);
    expectScreen("root_en");
    for (const unsigned k : {UP, DOWN, ENTER}) {
        press(k);
        EXPECT_EQ(current, none);
    }
    expectScreen("root_en");
    press(ESC);
    ASSERT_EQ(current->name, std::string("MainMenu"));
    EXPECT_EQ(current->parent, none);
    EXPECT_EQ(static_cast<MainMenu*>(current)->sampleData, &sample);
    EXPECT_TRUE(current->exitMenuSystem());
}
