// The keyboard entry machine: the typed line becomes the sample ID (made safe) or the operator ID
// (as typed); Escape cancels either step.
#include "MachineRig.h"

#include "Keyboard.h"
#include "fsm/KeyboardFsm.h"

namespace {

// The old IDs let each test see which of the two the choice overwrote; preferences and language
// are set up because the choice keys depend on the language.
class KeyboardMachine : public MachineRig {
protected:
    void SetUp() override
    {
        MachineRig::SetUp();
        prefs.init(&config);
        lang.init(&prefs);
        keyboard.initialize();
        oxel.oxel().keyboard = &keyboard;
        oxel.oxel().sampleData.sampleID = QStringLiteral("old sample");
        oxel.oxel().sampleData.operatorID = QStringLiteral("old operator");
    }
    // Types `text`, ends the line with the keyboard's Enter and opens the choice list.
    void enterLine(KeyboardFsm& machine, const QString& text)
    {
        machine.init();
        keyboard.setText(text);
        // The text is set after init and before the first tick.
        EXPECT_EQ(runToEnd(machine, 1, ENTER_BUTTON), -1) << "the instrument's Enter ends nothing";
        EXPECT_EQ(runToEnd(machine, 2, KYBD_ENTER), -1);
        ASSERT_EQ(machine.currentState(), KeyboardFsm::AWAIT_DESIGNATION);
    }

    Keyboard keyboard;
};

TEST_F(KeyboardMachine, TheChoiceStoresTheSampleIdMadeSafeOrTheOperatorIdAsTyped)
{
    struct Case {
        int language;
        QString key;
        QString sampleID;
        QString operatorID;
    };
    // As a sample ID this becomes "A_1_b__": the hyphen, the space, the é and the dot each become
    // '_', while letters and digits stay.
    const QString typed = QStringLiteral("A-1 b\u00e9.");
    // Language 0 takes "s" for the sample and "O" for the operator, language 1 "P" and "b"; in
    // every case the other ID keeps its old value.
    for (const Case& c : {Case{0, QStringLiteral("s"), QStringLiteral("A_1_b__"), QStringLiteral("old operator")},
                          Case{0, QStringLiteral("O"), QStringLiteral("old sample"), typed},
                          Case{1, QStringLiteral("P"), QStringLiteral("A_1_b__"), QStringLiteral("old operator")},
                          Case{1, QStringLiteral("b"), QStringLiteral("old sample"), typed}}) {
        oxel.oxel().sampleData.sampleID = QStringLiteral("old sample");
        oxel.oxel().sampleData.operatorID = QStringLiteral("old operator");
        // The language is set before the machine is made, and each case gets a fresh machine.
        prefs.setLanguage(c.language);
        KeyboardFsm machine(&oxel.oxel());
        enterLine(machine, typed);
        keyboard.setText(c.key);
        // The choice is looked at before an Escape of the same tick.
        EXPECT_EQ(runToEnd(machine, 3, ESCAPE), KeyboardFsm::EXIT_CODE) << c.key.toStdString();
        EXPECT_EQ(oxel.oxel().sampleData.sampleID, c.sampleID) << c.key.toStdString();
        EXPECT_EQ(oxel.oxel().sampleData.operatorID, c.operatorID) << c.key.toStdString();
    }
    // Language 0 is restored for whatever runs after this test.
    prefs.setLanguage(0);
}

TEST_F(KeyboardMachine, EscapeCancelsEitherStepAndStoresNothing)
{
    // The window depth before the machine runs, to check that every window it opens is closed
    // again.
    const int depth = lcd.windepth;
    KeyboardFsm first(&oxel.oxel());
    first.init();
    keyboard.setText(QStringLiteral("abc"));
    // Escape while the line is being typed ends the machine within two ticks, with no ID stored.
    EXPECT_EQ(runToEnd(first, 2, ESCAPE), KeyboardFsm::EXIT_CODE);
    EXPECT_EQ(lcd.windepth, depth) << "the text-input window is closed";

    KeyboardFsm second(&oxel.oxel());
    enterLine(second, QStringLiteral("abc"));
    keyboard.setText(QStringLiteral("SX"));
    // A two-character text is no choice: the machine keeps running and empties the keyboard text.
    EXPECT_EQ(runToEnd(second, 1), -1) << "two characters match no key";
    EXPECT_TRUE(keyboard.text().isEmpty()) << "and are discarded";
    EXPECT_EQ(runToEnd(second, 3, ESCAPE), KeyboardFsm::EXIT_CODE);
    EXPECT_EQ(lcd.windepth, depth);
    EXPECT_EQ(oxel.oxel().sampleData.sampleID, QStringLiteral("old sample"));
    EXPECT_EQ(oxel.oxel().sampleData.operatorID, QStringLiteral("old operator"));
}

TEST_F(KeyboardMachine, AnAbandonedMachineClosesItsWindows)
{
    const int depth = lcd.windepth;
    {
        KeyboardFsm machine(&oxel.oxel());
        enterLine(machine, QStringLiteral("abc"));
        // The text-input window and the choice list add two windows, and the destructor closes
        // both.
        EXPECT_EQ(lcd.windepth, depth + 2);
    }
    EXPECT_EQ(lcd.windepth, depth);
}

}  // namespace
