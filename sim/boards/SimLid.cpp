// The instrument's lid as the boards see it: shut or open, and the latch that pops it.
#include "boards/SimLid.h"

bool SimLid::closed() const
{
    std::lock_guard locker(m_lock);
    return m_closed;
}

void SimLid::withState(const std::function<void(bool closed)>& use) const
{
    std::lock_guard locker(m_lock);
    use(m_closed);
}

void SimLid::open()
{
    set(false);
}

void SimLid::close()
{
    set(true);
}

void SimLid::popLatch()
{
    {
        std::lock_guard locker(m_lock);
        // A stuck latch leaves the lid shut and sends no report.
        if (m_latchSticks)
            return;
    }
    set(false);
}

void SimLid::setLatchSticks(bool sticks)
{
    std::lock_guard locker(m_lock);
    m_latchSticks = sticks;
}

bool SimLid::latchSticks() const
{
    std::lock_guard locker(m_lock);
    return m_latchSticks;
}

void SimLid::setListener(Listener listener)
{
    std::lock_guard locker(m_lock);
    m_listener = std::move(listener);
}

void SimLid::set(bool closed)
{
    std::lock_guard locker(m_lock);
    // Setting the state the lid already has changes nothing and reports nothing, so a second
    // open() sends no second report.
    if (m_closed == closed)
        return;
    m_closed = closed;
    // The listener runs with m_lock held, so it must not call back into the lid: the mutex is not
    // recursive and that call would deadlock.
    if (m_listener)
        m_listener(closed);
}
