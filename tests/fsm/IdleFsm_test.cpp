// The idle machine: its four exits, the lid it opens on the bumper bar, and a due self test that
// wins over everything else.
#include "MachineRig.h"

#include "Keyboard.h"
#include "SimKeyboard.h"
#include "fsm/IdleFsm.h"
#include "support/Mounts.h"

#include <QList>

namespace {

// Each message the keyboard generates is appended to `messages`, so a test can see what typing
// produced.
class IdleMachine : public MachineRig {
protected:
    void SetUp() override
    {
        MachineRig::SetUp();
        setUpStorage();
        keyboard.initialize();
        oxel.oxel().keyboard = &keyboard;
        QObject::connect(&keyboard, &Keyboard::generateEvent, [this](e_msg msg) { messages.append(msg); });
        // init runs after the keyboard is attached to the machine record, as the typing test
        // expects init to drop text already typed.
        machine.init();
    }
    // One tick with `msg`; the exit code once the machine is done, else -1.
    int tick(e_msg msg = NO_MSG)
    {
        int exitCode = -1;
        // exitCode only counts when fsm returns FSM_DONE; a machine still running reads as -1.
        return machine.fsm(msg, exitCode) == FsmBase::FSM_DONE ? exitCode : -1;
    }

    Keyboard keyboard;
    QList<e_msg> messages;
    IdleFsm machine{&oxel.oxel()};
};

TEST_F(IdleMachine, EachOperatorActionEndsWithItsExit)
{
    struct Case {
        e_msg msg;
        int exit;
    };
    for (const Case& c : {Case{RUN_BUTTON, IdleFsm::EXIT_RUN_SAMPLE}, Case{ESCAPE, IdleFsm::EXIT_MENU},
                          Case{KYBD_FIRST_KEY, IdleFsm::EXIT_KEYBOARD}}) {
        // Each case starts from init, so the exit of one case cannot carry into the next.
        machine.init();
        EXPECT_EQ(tick(c.msg), c.exit) << c.msg;
    }
    EXPECT_TRUE(log.contains(QStringLiteral("RUN SAMPLE")));
}

TEST_F(IdleMachine, OtherMessagesChangeNothing)
{
    // None of these leave WAITING, including KYBD_ENTER and MENU_EXIT, which are messages other
    // machines act on.
    for (const e_msg msg : {NO_MSG, KYBD_ENTER, MENU_EXIT, UP_BUTTON, DOWN_BUTTON, ENTER_BUTTON, MOTOR_STEP})
        EXPECT_EQ(tick(msg), -1) << msg;
    EXPECT_EQ(machine.currentState(), IdleFsm::WAITING);
}

TEST_F(IdleMachine, TheRunButtonIsIgnoredWhileTheLidIsOpen)
{
    // setLid waits until the switches report the lid, so the next tick already sees it open.
    ASSERT_TRUE(setLid(true));
    EXPECT_EQ(tick(RUN_BUTTON), -1);
    EXPECT_TRUE(log.contains(QStringLiteral("IDLE: Run button ignored --- lid open")));
    EXPECT_EQ(tick(BUMPER_BAR), -1);
    EXPECT_EQ(machine.currentState(), IdleFsm::WAITING) << "an open lid is not opened again";
    ASSERT_TRUE(setLid(false));
    EXPECT_EQ(tick(RUN_BUTTON), IdleFsm::EXIT_RUN_SAMPLE);
}

TEST_F(IdleMachine, TheBumperBarOpensTheLidAndWaitsForIt)
{
    // Each 1 s pause on the test clock now waits until the popped lid reports itself open.
    letLatchOpenTheLid();
    EXPECT_EQ(tick(BUMPER_BAR), -1);
    EXPECT_EQ(machine.currentState(), IdleFsm::DID_DOOR_OPEN);
    // The Escape given on this tick is not taken: the machine goes back to WAITING without
    // exiting.
    EXPECT_EQ(tick(ESCAPE), -1) << "messages are not looked at while the lid opens";
    EXPECT_EQ(machine.currentState(), IdleFsm::WAITING);
    // The pulses are counted only after the board has handled everything sent before; exactly one
    // latch pulse was sent.
    ASSERT_TRUE(boardCaughtUp());
    EXPECT_EQ(instrument.ioDevices.latchPulses(), 1);
    EXPECT_EQ(tick(ESCAPE), IdleFsm::EXIT_MENU);
}

TEST_F(IdleMachine, ADueSelfTestWinsInEveryState)
{
    oxel.oxel().postDue = true;
    EXPECT_EQ(tick(RUN_BUTTON), IdleFsm::EXIT_POST_DUE) << "the message of that tick is dropped";
    EXPECT_FALSE(oxel.oxel().postDue);

    // A stuck latch keeps the lid shut, so the machine is still in DID_DOOR_OPEN on the next tick,
    // a state other than WAITING in which to raise postDue.
    instrument.lid.setLatchSticks(true);
    machine.init();
    EXPECT_EQ(tick(BUMPER_BAR), -1);
    EXPECT_EQ(tick(), -1);
    ASSERT_EQ(machine.currentState(), IdleFsm::DID_DOOR_OPEN);
    oxel.oxel().postDue = true;
    EXPECT_EQ(tick(), IdleFsm::EXIT_POST_DUE);
}

TEST_F(IdleMachine, TypingOnTheKeyboardEndsItOnceAndEarlierTypingIsDiscarded)
{
    SimKeyboard typist;
    QString error;
    keyboard.setText(QStringLiteral("before"));
    machine.init();
    EXPECT_TRUE(keyboard.text().isEmpty()) << "the text typed before idle is dropped";
    ASSERT_TRUE(typist.type("a", &error)) << error.toStdString();
    ASSERT_TRUE(typist.type("b", &error)) << error.toStdString();
    // Both characters must reach the keyboard before the messages are checked; two keys make only
    // one KYBD_FIRST_KEY.
    ASSERT_TRUE(waitUntil([&] { return keyboard.text() == QStringLiteral("ab"); }, BOARD_WAIT_MS));
    EXPECT_EQ(messages, QList<e_msg>{KYBD_FIRST_KEY});
    EXPECT_EQ(tick(messages.first()), IdleFsm::EXIT_KEYBOARD);
}

TEST_F(IdleMachine, ABadStateRaises811OnEveryTick)
{
    // The subclass reaches the protected `state` to set 9, a value that none of the machine's
    // states uses.
    struct Broken : IdleFsm {
        using IdleFsm::IdleFsm;
        void breakState() { state = 9; }
    } broken(&oxel.oxel());
    broken.init();
    broken.breakState();
    int exitCode = -1;
    // A bad state never ends the machine: the tick returns FSM_RUNNING, raises fault 811 and logs
    // the bad value.
    EXPECT_EQ(broken.fsm(RUN_BUTTON, exitCode), FsmBase::FSM_RUNNING);
    EXPECT_EQ(int(FaultHandler::Instance()->get_last_fault_code()), 811);
    EXPECT_TRUE(log.contains(QStringLiteral("STATE FAULT: Bad state = 9")));
}

}  // namespace
