// The machine rig's own waits on the simulated board: each ends only once what it waits for has
// happened, however late the board's frames come, or the tests that rely on it fail one run in a few.
#include "MachineRig.h"

namespace {

using BoardWait = MachineRig;

// A lid report that an earlier latch pulse caused may still be on its way when the rig asks
// whether the board has caught up; it must not pass for the answer. Here the board's frames leave
// a pause apart, so that report arrives well before the answer, and the operator shuts the popped
// lid meanwhile: once caught up, the program has the board's last word, a shut lid.
TEST_F(BoardWait, TheBoardHasCaughtUpWithItsAnswerNotWithAReportOnItsWay)
{
    BoardFaults spaced;
    spaced.splitAt = 1;
    spaced.splitPauseMs = 100;
    instrument.io.link().setFaults(spaced);
    lidLatch.open();
    ASSERT_TRUE(waitUntil([&] { return !instrument.lid.closed(); }, BOARD_WAIT_MS));
    instrument.lid.close();
    ASSERT_TRUE(boardCaughtUp());
    EXPECT_EQ(lidSwitches.status.load(), 0) << "the board reported the lid open, then shut";
    instrument.io.link().setFaults({});
}

}  // namespace
