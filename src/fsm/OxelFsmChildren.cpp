// The instrument's child machines of the top machine's states.
#include "fsm/OxelFsm.h"

#include "fsm/AnalysisFsm.h"
#include "fsm/FaultFsm.h"
#include "fsm/MenuFsm.h"
#include "fsm/ResultsFsm.h"
#include "fsm/RunSampleFsm.h"

FsmBase* OxelFsm::instrumentChild(int state, Oxel* oxel)
{
    switch (state) {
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
