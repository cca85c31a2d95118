// The instrument's lid as the boards see it: shut or open, and the latch that pops it.
#pragma once

#include <functional>
#include <mutex>

// The lid and its latch. It starts shut. The latch pops it open unless the latch-sticks switch
// is set, when the lid stays shut. Every change goes to the listener (the board that holds the
// lid switches), under the lid's lock, so no report runs after the listener is replaced.
class SimLid {
public:
    using Listener = std::function<void(bool closed)>;

    bool closed() const;
    // Calls `use` with whether the lid is shut, under the lid's lock: what `use` sends about it
    // cannot be overtaken by the report of a change made meanwhile.
    void withState(const std::function<void(bool closed)>& use) const;
    // A person opens or shuts the lid.
    void open();
    void close();
    // The latch pulse.
    void popLatch();

    void setLatchSticks(bool sticks);
    bool latchSticks() const;
    void setListener(Listener listener);

private:
    void set(bool closed);

    mutable std::mutex m_lock;
    bool m_closed = true;
    bool m_latchSticks = false;
    Listener m_listener;
};
