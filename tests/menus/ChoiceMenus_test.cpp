// The language, units and printer settings menus: key walks with the screens they show, and the
// settings saved through the configuration's write-back.
#include "MenuRig.h"

#include "menus/LanguageMenu.h"
#include "menus/PrinterSettingsMenu.h"
#include "menus/UnitsMenu.h"

namespace {

// One key of a walk, the screen it leaves (null: not compared) and the selection then.
struct Step {
    unsigned key;
    const char* screen;
};

class ChoiceMenus : public MenuTest {
protected:
    void walk(std::initializer_list<Step> steps)
    {
        for (const Step& step : steps) {
            press(step.key);
            if (step.screen)
                expectScreen(step.screen);
        }
    }
    // Runs the configuration's 1 Hz slices: nothing is written before the fifth.
    void expectWrittenAtTheFifthSlice(const QString& line)
    {
        for (int slice = 1; slice < Config::WRITE_DELAY_SLICES; ++slice) {
            config.slice_1Hz();
            EXPECT_FALSE(configFile().contains(line)) << "slice " << slice;
        }
        config.slice_1Hz();
        EXPECT_TRUE(configFile().contains(line)) << line.toStdString();
    }
};

}  // namespace

TEST_F(ChoiceMenus, LanguageChosenOnlyOnExitAndWrittenBack)
{
    open(new LanguageMenu(&rootMenu, &lcd));
    expectScreen("language_open_en");
    walk({{ENTER, "language_pending_deutsch"}});
    EXPECT_EQ(rig.prefs.currentLanguage, OxelPreferences::ENGLISH);
    EXPECT_EQ(Config::dirty, 0);
    walk({{UP, "language_exit_selected"}, {ENTER, "root_de"}});
    EXPECT_EQ(current, &rootMenu);
    EXPECT_EQ(rig.prefs.currentLanguage, OxelPreferences::GERMAN);
    expectWrittenAtTheFifthSlice(configLine("international.language", "German"));
}

TEST_F(ChoiceMenus, LanguageEscapeDiscardsTheChoice)
{
    open(new LanguageMenu(&rootMenu, &lcd));
    walk({{DOWN, nullptr}, {DOWN, nullptr}, {DOWN, nullptr}, {ENTER, nullptr}, {ESC, "root_en"}});
    EXPECT_EQ(rig.prefs.currentLanguage, OxelPreferences::ENGLISH);
    EXPECT_EQ(Config::dirty, 0);

    // French on EXIT: the menu beneath is drawn in French at once.
    open(new LanguageMenu(&rootMenu, &lcd));
    walk({{UP, nullptr}, {UP, nullptr}, {UP, nullptr}, {ENTER, "language_pending_francais"}, {DOWN, nullptr},
          {DOWN, nullptr}, {ENTER, "root_fr"}});
    config.forceWrite();
    EXPECT_TRUE(configFile().contains(configLine("international.language", "French")));
}

TEST_F(ChoiceMenus, AnUnknownLanguageShowsAnEmptyBox)
{
    rig.prefs.currentLanguage = 7;
    open(new LanguageMenu(&rootMenu, &lcd));
    expectScreen("language_unknown");
    rig.prefs.currentLanguage = OxelPreferences::ENGLISH;
}

TEST_F(ChoiceMenus, UnitsWalk)
{
    open(new UnitsMenu(&rootMenu, &lcd));
    expectScreen("units_open_std");
    walk({{DOWN, nullptr}, {ENTER, "units_pending_si"}});
    EXPECT_EQ(rig.prefs.hemaUnits, 0);
    walk({{DOWN, nullptr}, {ENTER, "root_en"}});
    EXPECT_EQ(rig.prefs.hemaUnits, 1);
    expectWrittenAtTheFifthSlice(configLine("international.hemaUnits", "si"));

    open(new UnitsMenu(&rootMenu, &lcd));
    walk({{ENTER, nullptr}, {ESC, "root_en"}});
    EXPECT_EQ(rig.prefs.hemaUnits, 1);
}

// Down from the internal printer's Disable row skips the heading; EXIT saves both printers.
TEST_F(ChoiceMenus, PrinterSettingsWalk)
{
    open(new PrinterSettingsMenu(&rootMenu, &lcd));
    expectScreen("printer_open");
    walk({{DOWN, nullptr}, {ENTER, "printer_internal_disabled"}});
    EXPECT_EQ(current->selection, 2);
    walk({{DOWN, "printer_external_enable_selected"}});
    EXPECT_EQ(current->selection, 3);
    walk({{ENTER, nullptr}, {DOWN, nullptr}, {DOWN, "printer_exit_selected"}, {DOWN, nullptr}});
    EXPECT_EQ(current->selection, 1);
    EXPECT_TRUE(rig.prefs.intPrinterEnable);
    EXPECT_FALSE(rig.prefs.extPrinterEnable);
    walk({{UP, nullptr}, {ENTER, "root_en"}});
    EXPECT_FALSE(rig.prefs.intPrinterEnable);
    EXPECT_TRUE(rig.prefs.extPrinterEnable);
    config.forceWrite();
    EXPECT_TRUE(configFile().contains(configLine("printer.internal.enable", "false")));
    EXPECT_TRUE(configFile().contains(configLine("printer.external.enable", "true")));

    open(new PrinterSettingsMenu(&rootMenu, &lcd));
    walk({{ENTER, nullptr}, {ESC, "root_en"}});
    EXPECT_FALSE(rig.prefs.intPrinterEnable);
}
