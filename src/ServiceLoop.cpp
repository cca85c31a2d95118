// The start-up loop and the 50 ms service tick: the top machine, then the device slices due.
#include "ServiceLoop.h"

int ServiceLoop::runStartup()
{
    int passes = 0;
    do {
        ++passes;
    } while (!driven.runMachine() && driven.machineInStartup());
    return passes;
}

void ServiceLoop::tick()
{
    driven.runMachine();
    m_tick = (m_tick + 1) % ServiceSlices::TICKS;
    const unsigned due = ServiceSlices::forTick(m_tick);
    for (const ServiceSlices::Slice slice : ServiceSlices::ORDER)
        if (due & slice)
            driven.runSlice(slice);
}
