// The self test repeats every 8 hours of the machine clock: the top machine arms its timer after
// each self test, and the ready state starts the self test again when it expires. The program
// and the simulated boards run at a high time scale, so 8 hours pass in little over a minute.
#include "InstrumentRig.h"

namespace {

class SelfTestRepeat : public InstrumentRig {
protected:
    SelfTestRepeat() { timeScale = QStringLiteral("400"); }
};

}  // namespace

TEST_F(SelfTestRepeat, ExpiredTimerRunsTheSelfTestAgainAndRearmsIt)
{
    ASSERT_NO_FATAL_FAILURE(startReadyInstrument());
    ASSERT_TRUE(waitForLog(QStringLiteral("POST timer expired"))) << "the 8-hour timer never expired";
    ASSERT_TRUE(waitForState("POST")) << "the ready state did not start the self test";
    // The first self test ended with the lid opened; the repeat waits for the operator to shut it.
    command(QStringLiteral("lid close"));
    ASSERT_TRUE(waitForState("START_POST_TIMER"));
    ASSERT_TRUE(waitForLog(QStringLiteral("Setting the POST timer")));
    EXPECT_TRUE(waitForState("IDLE")) << "the repeated self test did not end at the ready state";
}
