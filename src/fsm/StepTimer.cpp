// A stopwatch on the machine clock that a machine starts to time its steps.
#include "fsm/StepTimer.h"

#include "fsm/MachineClock.h"

void StepTimer::start()
{
    m_start = MachineClock::instance().elapsed();
}

qint64 StepTimer::restart()
{
    const qint64 ms = elapsed();
    start();
    return ms;
}

qint64 StepTimer::elapsed() const
{
    if (!m_start)
        return 0;
    return std::chrono::duration_cast<std::chrono::milliseconds>(MachineClock::instance().elapsed() - *m_start).count();
}
