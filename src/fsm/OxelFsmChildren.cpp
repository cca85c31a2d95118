// The instrument's child machines of the top machine's states.
#include "fsm/OxelFsm.h"

#include "fsm/AnalysisFsm.h"
#include "fsm/BurnInFsm.h"
#include "fsm/CalLabelBurnInFsm.h"
#include "fsm/FaultFsm.h"
#include "fsm/IdleFsm.h"
#include "fsm/InitFsm.h"
#include "fsm/KeyboardFsm.h"
#include "fsm/MachineStartFsm.h"
#include "fsm/MenuFsm.h"
#include "fsm/PostFsm.h"
#include "fsm/ResultsFsm.h"
#include "fsm/RunSampleFsm.h"
#include "fsm/StartupFsm.h"

// Returns a newly allocated child machine for a top-machine state, built on the given instrument,
// and the caller takes ownership of it. MENU and DISABLE_MENU both get a menu machine.
// START_POST_TIMER, NEW_SAMPLE, NO_STATE, DISABLE_SYSTEM, STARTUP_DONE and any unknown value
// return null. Each call builds a fresh object, so re-entering a state never reuses an earlier
// child.
FsmBase* OxelFsm::instrumentChild(int state, Oxel* oxel)
{
    switch (state) {
    case STARTUP:
        return new StartupFsm(oxel);
    case MACHINE_START:
        return new MachineStartFsm(oxel);
    case LABEL_BURN:
        return new CalLabelBurnInFsm(oxel);
    case POST:
        return new PostFsm(oxel);
    case INIT:
        return new InitFsm(oxel);
    case BURN_IN:
        return new BurnInFsm(oxel);
    case IDLE:
        return new IdleFsm(oxel);
    case KYBD_ENTRY:
        return new KeyboardFsm(oxel);
    case MENU:
    case DISABLE_MENU:
        return new MenuFsm(oxel);
    case RUN_SAMPLE:
        return new RunSampleFsm(oxel);
    case ANALYSIS:
        return new AnalysisFsm(oxel);
    case RESULTS:
        return new ResultsFsm(oxel);
    case FAULT:
        return new FaultFsm(oxel);
    default:
        return nullptr;
    }
}
