// The self test's rotor steps: capture or release the rotor and wait for the actuator.
#include "fsm/PostFsm.h"

#include "Log.h"
#include "Oxel.h"
#include "machine/OxelActuator.h"

namespace {

// The target of the step; the command went out on the entry tick.
bool arrived(const OxelActuator& actuator, int target)
{
    return actuator.state.load(std::memory_order_acquire) == target;
}

}  // namespace

PostFsm::e_state PostFsm::captureRotor(e_state current, bool entry, e_state next)
{
    OxelActuator* actuator = oxel->actuator;
    if (entry) {
        logStep(current, "entry");
        actuator->capture();
    }
    if (!arrived(*actuator, OxelActuator::CAPTURED))
        return current;
    logStep(current, "exit");
    return next;
}

PostFsm::e_state PostFsm::releaseRotor(e_state current, bool entry, e_state next)
{
    OxelActuator* actuator = oxel->actuator;
    if (entry) {
        logStep(current, "entry");
        actuator->release();
    }
    if (!arrived(*actuator, OxelActuator::RELEASED))
        return current;
    logStep(current, "exit");
    return next;
}
