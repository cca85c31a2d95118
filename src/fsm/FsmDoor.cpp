// The chamber-door operations that machines share: the closed check and the polled opening.
#include "fsm/FsmBase.h"

#include "Log.h"
#include "Oxel.h"
#include "fsm/MachineClock.h"
#include "machine/OxelLid.h"
#include "machine/lcd/OxelLcd.h"

bool FsmBase::isChamberDoorClosed(bool raiseFault)
{
    if (oxel->lidSwitches->status.load(std::memory_order_acquire) == 0)
        return true;
    LOG_CON_FILE(LogLevel::ERROR, QStringLiteral("!!!!!!!! DOOR IS OPEN !!!!!!!!"));
    if (raiseFault)
        emit fault(e_fault(603), LOC_FULL);
    return false;
}

bool FsmBase::openChamberDoor()
{
    // Shared by every machine: a machine that gives up polling leaves the count for the next one.
    static int cnt = 0;
    if (oxel->lidSwitches->status.load(std::memory_order_acquire) == 0) {
        if (cnt == maxDoorOpenTries) {
            oxel->lcd->display_MANUAL_DOOR_OPEN_win();
            oxel->lcd->update();
        }
        if (cnt <= maxDoorOpenTries) {
            oxel->lidLatch->open();
            MachineClock::instance().sleep(std::chrono::milliseconds(1000));
        }
        ++cnt;
        return false;
    }
    LOG_CON_FILE(LogLevel::ERROR, QStringLiteral("DOOR IS OPEN!"));
    if (cnt > maxDoorOpenTries) {
        oxel->lcd->close_lcdwin();
        oxel->lcd->update();
    }
    cnt = 0;
    return true;
}
