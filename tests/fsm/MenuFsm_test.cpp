// The menu machine: the keys reach the menu host from its start until MENU_EXIT, and never after
// it ends, however it ends.
#include "menus/MenuRig.h"

#include "OxelKeys.h"
#include "OxelMenu.h"
#include "fsm/MenuFsm.h"
#include "support/MemInfo.h"
#include "support/OxelTestInstance.h"

#include <QSignalSpy>

#include <memory>

namespace {

class MenuFsmTest : public MenuTest {
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        writeMemInfo();
        qRegisterMetaType<e_msg>("e_msg");
        Oxel& o = instance.oxel();
        o.keys = &keys;
        o.menu = &host;
        o.lcd = &lcd;
        host.initialize(&lcd, &o.sampleData);
        main = host.currentMenu();
    }
    void TearDown() override
    {
        machine.reset();
        delete main;
        MenuTest::TearDown();
    }
    // A new machine, set up as its parent does on the state's entry tick.
    void start()
    {
        machine = std::make_unique<MenuFsm>(&instance.oxel());
        machine->init();
    }
    FsmBase::e_fsm_result tick(e_msg msg, int& exitCode) { return machine->fsm(msg, exitCode); }

    OxelTestInstance instance{&config};
    OxelKeys keys;
    OxelMenu host;
    MenuBase* main = nullptr;
    std::unique_ptr<MenuFsm> machine;
    QSignalSpy exits{&host, &OxelMenu::releaseControl};
};

}  // namespace

TEST_F(MenuFsmTest, KeysReachTheMenusFromTheStartUntilMenuExit)
{
    keys.keyPressed(DOWN);
    EXPECT_EQ(main->selection, 1) << "a key before the machine runs reached the menus";
    // The screen the machine replaces, with ink where the main menu does not draw.
    lcd.fill_lcdwin(120, 0, 160, 160, 255);
    start();
    expectScreen("main_en");

    keys.keyPressed(DOWN);
    EXPECT_EQ(main->selection, 2);
    int exitCode = -1;
    for (const e_msg msg : {NO_MSG, RUN_BUTTON, BUMPER_BAR, ESCAPE, KYBD_ENTER, KYBD_FIRST_KEY, UP_BUTTON, DOWN_BUTTON,
                            ENTER_BUTTON, MOTOR_STEP}) {
        EXPECT_EQ(tick(msg, exitCode), FsmBase::FSM_RUNNING) << msg;
        EXPECT_EQ(exitCode, -1);
    }
    EXPECT_EQ(main->selection, 2) << "a message moved the menu";

    keys.keyPressed(ESC);
    ASSERT_EQ(exits.count(), 1);
    EXPECT_EQ(exits.first().at(0).value<e_msg>(), MENU_EXIT);
    // Until the machine has taken MENU_EXIT the keys still reach the menus.
    keys.keyPressed(DOWN);
    EXPECT_EQ(main->selection, 3);

    EXPECT_EQ(tick(MENU_EXIT, exitCode), FsmBase::FSM_DONE);
    EXPECT_EQ(exitCode, MenuFsm::EXIT_CODE);
    keys.keyPressed(DOWN);
    EXPECT_EQ(main->selection, 3) << "a key reached the menus after the machine ended";
}

// Each entry connects once: one press moves the selection one row, however often the menus were
// entered before.
TEST_F(MenuFsmTest, EveryEntryConnectsOnce)
{
    int exitCode = 0;
    for (int entry = 0; entry < 3; ++entry) {
        start();
        const int before = main->selection;
        keys.keyPressed(DOWN);
        EXPECT_EQ(main->selection, before + 1) << "entry " << entry;
        keys.keyPressed(ESC);
        ASSERT_EQ(tick(MENU_EXIT, exitCode), FsmBase::FSM_DONE);
    }
    EXPECT_EQ(exits.count(), 3);
}

// A machine its parent abandons (a fault taking over) gives up the connection when deleted.
TEST_F(MenuFsmTest, AnAbandonedMachineReleasesTheKeys)
{
    start();
    keys.keyPressed(DOWN);
    ASSERT_EQ(main->selection, 2);
    machine.reset();
    keys.keyPressed(DOWN);
    EXPECT_EQ(main->selection, 2);
    start();
    keys.keyPressed(DOWN);
    EXPECT_EQ(main->selection, 3);
}
