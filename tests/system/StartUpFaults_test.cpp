// Start-ups that fail: the start-up ends at the fault, the fault machine disables the system, and
// the program lives on in its service loop, where only the menus answer.
#include "InstrumentRig.h"

namespace {

class StartUpFault : public InstrumentRig {};

}  // namespace

TEST_F(StartUpFault, UnpluggedMotorBoardDisablesTheSystem)
{
    configure("  <motor.type value=\"2\"/>\n");
    startSimulator({QStringLiteral("--no-motor")});
    startProgram();
    ASSERT_TRUE(waitForLog(QStringLiteral("Fault Number: 282")));
    ASSERT_TRUE(waitForState("FAULT")) << "the start-up loop never handed the fault on";
    EXPECT_TRUE(waitForLog(QStringLiteral("GOING TO DISABLE SYSTEM MODE")));
    press(QStringLiteral("run"));
    EXPECT_TRUE(waitForState("DISABLE_MENU")) << "the service loop does not run the machine";
    EXPECT_EQ(program.state(), QProcess::Running);
}

// Any fault pending at the end of the start-up takes the top machine out of it; the service loop
// then runs it: the disabled system opens its menus on the run button and shows the error again
// when they are left.
TEST_F(StartUpFault, MissingConfigurationReachesTheDisabledMenus)
{
    startSimulator();
    startProgram();
    ASSERT_TRUE(waitForLog(QStringLiteral("Fault Number: 502")));
    ASSERT_TRUE(waitForState("FAULT"));
    ASSERT_TRUE(waitForLog(QStringLiteral("GOING TO DISABLE SYSTEM MODE")));
    // The whole screen: on a loaded machine one update can reach the simulator as several screens.
    const QString systemError = settledScreen();

    press(QStringLiteral("run"));
    ASSERT_TRUE(waitForState("DISABLE_MENU")) << "the service loop does not run the machine";
    ASSERT_TRUE(waitFor([&] { return lastScreen() != systemError; })) << "the menus were not drawn";
    press(QStringLiteral("escape"));
    ASSERT_TRUE(waitForLog(QStringLiteral("GOING TO DISABLE SYSTEM MODE")));
    EXPECT_TRUE(waitFor([&] { return lastScreen() == systemError; })) << "the system error was not shown again";
    EXPECT_EQ(program.state(), QProcess::Running);
}
