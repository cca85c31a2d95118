// The countdown on the LCD, its burn-in minutes, and the elapsed time on the machine clock.
#include "MachineRig.h"

#include "fsm/TimeDisplay.h"

namespace {

class Countdown : public MachineRig {
protected:
    // The countdown line as the LCD draws `text`; null: nothing drawn since the screen was blank.
    OxelLcd& expected(const char* text)
    {
        reference.reinitialize();
        if (text)
            reference.write_text_lcdwin(112, 50, text, OxelLcd::largefont, OxelLcd::SOURCE);
        return reference;
    }

    TimeDisplay display{&oxel.oxel()};
};

TEST_F(Countdown, ShowsMinutesAndSecondsAndWrapsTheMinutesInTheBurnIn)
{
    struct Case {
        int seconds;
        bool burnIn;
        const char* text;  // null: the LCD refuses the value and draws nothing
    };
    const Case cases[] = {
        {125, false, " 2:05"}, {59, false, " 0:59"},  {0, false, " 0:00"},   {5999, false, "99:59"},
        {6000, false, nullptr}, {6000, true, " 0:00"}, {7265, true, "21:05"}, {-1, false, nullptr},
        {-59, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        lcd.reinitialize();
        oxel.oxel().burnIn = c.burnIn;
        display.displayTimeRemaining(c.seconds);
        EXPECT_TRUE(shows(expected(c.text)));
    }
}

TEST_F(Countdown, ARefusedValueLeavesThePreviousTime)
{
    display.displayTimeRemaining(125);
    display.displayTimeRemaining(6000);
    EXPECT_TRUE(shows(expected(" 2:05")));
    display.initTimeRemaining(300);
    EXPECT_TRUE(shows(expected(" 2:05"))) << "setting the total draws nothing";
}

TEST_F(Countdown, ElapsedTimeIsWallClockTimeSinceTheReference)
{
    EXPECT_EQ(display.setReferenceTime(), 0);
    clock.advance(std::chrono::milliseconds(2500));
    EXPECT_FLOAT_EQ(display.getTimeSinceReference(), 2.5f);
    // Setting the clock an hour ahead shifts the elapsed time by as much.
    clock.setWallTime(clock.wallTime() + std::chrono::hours(1));
    EXPECT_FLOAT_EQ(display.getTimeSinceReference(), 3602.5f);
}

}  // namespace
