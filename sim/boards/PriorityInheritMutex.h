// A mutex whose holder runs at the priority of the highest thread waiting for it.
#pragma once

#include <pthread.h>

// The simulated motion chip answers on a real-time thread and shares its state with ordinary
// threads (the scene and the tests read the rotor's position). With a plain mutex, an ordinary
// thread that a busy host preempts while it holds the lock keeps the chip's thread waiting as
// long as the host keeps it off the processor, and the program's 60 ms reply window runs out.
// Priority inheritance lifts the holder to the chip thread's priority until it lets go.
class PriorityInheritMutex {
public:
    PriorityInheritMutex()
    {
        pthread_mutexattr_t attributes;
        pthread_mutexattr_init(&attributes);
        pthread_mutexattr_setprotocol(&attributes, PTHREAD_PRIO_INHERIT);
        pthread_mutex_init(&m_mutex, &attributes);
        pthread_mutexattr_destroy(&attributes);
    }
    ~PriorityInheritMutex() { pthread_mutex_destroy(&m_mutex); }
    PriorityInheritMutex(const PriorityInheritMutex&) = delete;
    PriorityInheritMutex& operator=(const PriorityInheritMutex&) = delete;

    void lock() { pthread_mutex_lock(&m_mutex); }
    bool try_lock() { return pthread_mutex_trylock(&m_mutex) == 0; }
    void unlock() { pthread_mutex_unlock(&m_mutex); }

private:
    pthread_mutex_t m_mutex;
};
