// The chip's lock lifts an ordinary holder to the priority of a real-time thread waiting for it.
#include "boards/PriorityInheritMutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

#include <pthread.h>
#include <sched.h>

namespace {

// Starts `body` on a thread that is born on the real-time policy at `priority` (the calling thread
// lends it its own for the start): an ordinary thread born on the processor a real-time thread
// spins on would never run. The thread then keeps to `cpu`, unless that is -1.
std::thread startRealTime(int priority, int cpu, std::function<void()> body)
{
    int policy = 0;
    sched_param saved{};
    pthread_getschedparam(pthread_self(), &policy, &saved);
    sched_param param{};
    param.sched_priority = priority;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
    std::thread thread([cpu, body = std::move(body)] {
        if (cpu >= 0) {
            cpu_set_t set;
            CPU_ZERO(&set);
            CPU_SET(cpu, &set);
            pthread_setaffinity_np(pthread_self(), sizeof set, &set);
        }
        body();
    });
    pthread_setschedparam(pthread_self(), policy, &saved);
    return thread;
}

bool realTimeGranted()
{
    std::atomic<bool> granted{false};
    std::thread probe([&] {
        sched_param param{};
        param.sched_priority = sched_get_priority_min(SCHED_FIFO);
        granted = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
    });
    probe.join();
    return granted;
}

}  // namespace

// The classic inversion on one processor: an ordinary thread holds the lock, a real-time thread
// spins at a middle priority, and a real-time thread of a higher priority waits for the lock.
// Without inheritance the holder never runs while the spinner spins, so the waiter gets the lock
// only after the spinner stops; with it the holder runs at once at the waiter's priority.
TEST(PriorityInheritMutex, AnOrdinaryHolderRunsAheadOfAMiddlePriorityThreadWhileARealTimeThreadWaits)
{
    if (!realTimeGranted())
        GTEST_SKIP() << "real-time priority is not granted to this process (root or CAP_SYS_NICE needed)";
    const int cpu = sched_getcpu();
    const int low = sched_get_priority_min(SCHED_FIFO);
    PriorityInheritMutex mutex;
    std::atomic<bool> held{false}, spinning{false}, waiterTrying{false}, spinnerDone{false};
    std::atomic<bool> acquiredBeforeSpinnerEnded{false};

    std::thread holder([&] {
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(cpu, &set);
        pthread_setaffinity_np(pthread_self(), sizeof set, &set);
        std::lock_guard locker(mutex);
        held = true;
        while (!waiterTrying.load() && !spinnerDone.load()) {
        }
    });
    while (!held.load()) {
    }
    // Well below the 950 ms a second the kernel leaves real-time threads before it lets ordinary
    // ones run again.
    std::thread spinner = startRealTime(low + 1, cpu, [&] {
        spinning = true;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        while (std::chrono::steady_clock::now() < end) {
        }
        spinnerDone = true;
    });
    while (!spinning.load()) {
    }
    std::thread waiter = startRealTime(low + 2, -1, [&] {
        waiterTrying = true;
        std::lock_guard locker(mutex);
        acquiredBeforeSpinnerEnded = !spinnerDone.load();
    });
    waiter.join();
    spinner.join();
    holder.join();
    EXPECT_TRUE(acquiredBeforeSpinnerEnded.load());
}
