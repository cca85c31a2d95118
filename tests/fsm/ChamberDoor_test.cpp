// The chamber-door operations against the simulated lid: the closed check and the polled opening
// with its shared count, latch pulses, 1 s pauses and manual-open window.
#include "MachineRig.h"

#include <QList>

namespace {

// A machine that only offers the framework's services to the test.
class DoorUser : public FsmBase {
public:
    explicit DoorUser(Oxel* oxel) : FsmBase(oxel, nullptr)
    {
        connect(this, &FsmBase::fault, [this](e_fault code, const QString&) { faults.append(code); });
    }
    e_fsm_result fsm(e_msg, int&) override { return FSM_RUNNING; }
    void init() override {}
    QList<int> faults;
};

class ChamberDoor : public MachineRig {
protected:
    DoorUser user{&oxel.oxel()};
};

TEST_F(ChamberDoor, ClosedOnlyWhenTheSwitchesReportZero)
{
    struct Case {
        int status;
        bool raise;
        bool closed;
        QList<int> faults;
    };
    for (const Case& c : {Case{0, true, true, {}}, Case{1, true, false, {603}}, Case{1, false, false, {}},
                          Case{-1, true, false, {603}}}) {
        lidSwitches.status = c.status;
        user.faults.clear();
        EXPECT_EQ(user.isChamberDoorClosed(c.raise), c.closed) << c.status;
        // Compared as std::vector: Qt's comparison of two empty lists hands memcmp null pointers,
        // which the undefined-behaviour checker stops on.
        EXPECT_EQ(std::vector<int>(user.faults.begin(), user.faults.end()),
                  std::vector<int>(c.faults.begin(), c.faults.end()))
            << c.status;
    }
}

TEST_F(ChamberDoor, AShutDoorGetsThreePulsesThenTheManualWindowUntilItOpens)
{
    instrument.lid.setLatchSticks(true);
    const int depth = lcd.windepth;
    QList<int> slept;
    QList<int> depths;
    for (int poll = 1; poll <= 5; ++poll) {
        EXPECT_FALSE(user.openChamberDoor()) << poll;
        slept.append(int(clock.sleptMs()));
        depths.append(lcd.windepth - depth);
    }
    EXPECT_EQ(slept, (QList<int>{1000, 2000, 3000, 3000, 3000}));
    EXPECT_EQ(depths, (QList<int>{0, 0, 1, 1, 1}));
    ASSERT_TRUE(boardCaughtUp());
    EXPECT_EQ(instrument.ioDevices.latchPulses(), 3);
    EXPECT_TRUE(lidSwitches.status.load() == 0) << "a sticking latch leaves the lid shut";

    ASSERT_TRUE(setLid(true));
    EXPECT_TRUE(user.openChamberDoor());
    EXPECT_EQ(lcd.windepth, depth) << "the manual-open window is closed";
    // The count started again: a shut door gets a pulse on the next poll.
    ASSERT_TRUE(setLid(false));
    EXPECT_FALSE(user.openChamberDoor());
    EXPECT_EQ(clock.sleptMs(), 4000);
}

TEST_F(ChamberDoor, ALidOpenedByTheFirstPulseClosesNoWindow)
{
    letLatchOpenTheLid();
    lcd.open_lcdwin();  // a window of someone else's, which must stay
    EXPECT_FALSE(user.openChamberDoor());
    EXPECT_TRUE(user.openChamberDoor());
    EXPECT_EQ(lcd.windepth, 1);
    EXPECT_EQ(clock.sleptMs(), 1000);
    ASSERT_TRUE(boardCaughtUp());
    EXPECT_EQ(instrument.ioDevices.latchPulses(), 1);
}

// The manual-open window opens with the third pulse: a lid that opens after the first or the
// second pulse closes none, one that opens after the third closes that window.
TEST_F(ChamberDoor, OnlyALidOpenedAfterTheManualWindowClosesIt)
{
    instrument.lid.setLatchSticks(true);
    lcd.open_lcdwin();  // a window of someone else's, which must stay
    for (const int pulses : {1, 2, 3}) {
        SCOPED_TRACE(pulses);
        for (int poll = 0; poll < pulses; ++poll)
            EXPECT_FALSE(user.openChamberDoor());
        EXPECT_EQ(lcd.windepth, pulses == 3 ? 2 : 1);
        ASSERT_TRUE(setLid(true));
        EXPECT_TRUE(user.openChamberDoor());
        EXPECT_EQ(lcd.windepth, 1);
        ASSERT_TRUE(setLid(false));
    }
    ASSERT_TRUE(boardCaughtUp());
    EXPECT_EQ(instrument.ioDevices.latchPulses(), 6);
}

TEST_F(ChamberDoor, TheCountIsSharedByAllMachines)
{
    instrument.lid.setLatchSticks(true);
    EXPECT_FALSE(user.openChamberDoor());
    EXPECT_FALSE(user.openChamberDoor());
    DoorUser other(&oxel.oxel());
    const int depth = lcd.windepth;
    EXPECT_FALSE(other.openChamberDoor());
    EXPECT_EQ(lcd.windepth, depth + 1) << "the other machine's first poll is the third";
}

}  // namespace
