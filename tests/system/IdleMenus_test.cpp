// The menus from the ready state: Escape opens the main menu, Enter a sub-menu, Escape goes back
// a level at a time and out of the menus to the ready state, where the run button works again.
#include "InstrumentRig.h"

namespace {

class IdleMenus : public InstrumentRig {};

}  // namespace

TEST_F(IdleMenus, EscapeOpensTheMainMenuAndLeadsBackToTheReadyState)
{
    ASSERT_NO_FATAL_FAILURE(startReadyInstrument());
    const QString readyScreen = lastScreen();

    ASSERT_TRUE(waitForLog(IDLE_READY));
    press(QStringLiteral("escape"));
    ASSERT_TRUE(waitForState("MENU"));
    ASSERT_TRUE(waitFor([&] { return lastScreen() != readyScreen && drawn(lastScreen()); }))
        << "the main menu was not drawn";
    const QString mainMenu = settledScreen();

    press(QStringLiteral("enter"));
    ASSERT_TRUE(waitFor([&] { return lastScreen() != mainMenu && drawn(lastScreen()); }))
        << "the sub-menu was not drawn";
    press(QStringLiteral("escape"));
    ASSERT_TRUE(waitFor([&] { return lastScreen() == mainMenu; })) << "escape did not go back to the main menu";
    press(QStringLiteral("escape"));
    ASSERT_TRUE(waitForState("IDLE")) << "escape at the main menu did not leave the menus";

    // The keys are the ready state's again: the run button with the lid open is refused there.
    command(QStringLiteral("lid open"));
    ASSERT_TRUE(waitForLog(IDLE_READY));
    press(QStringLiteral("run"));
    ASSERT_TRUE(waitForLog(QStringLiteral("IDLE: Run button ignored --- lid open")));
    EXPECT_FALSE(waitForLog(statePattern("MENU"), 0)) << "the menus still had the keys";
}
