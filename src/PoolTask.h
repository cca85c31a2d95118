// Work run on Qt's global thread pool, with a hand-over the thread checker can follow.
#pragma once

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

// A call running on the global thread pool, as QtConcurrent::run starts it. The hand-over to the
// pool thread and back also passes through an atomic flag: Qt's own locks are invisible to
// ThreadSanitizer, which would otherwise take every value the two threads share for a race. The
// cost is two atomic operations a call.
template <typename T>
class PoolTask {
public:
    template <typename Fn>
    explicit PoolTask(Fn&& fn) : gate(std::make_shared<std::atomic<bool>>(false))
    {
        gate->store(true, std::memory_order_release);
        future = QtConcurrent::run([gate = gate, fn = std::forward<Fn>(fn)]() mutable {
            gate->load(std::memory_order_acquire);
            struct Release {
                std::atomic<bool>& flag;
                ~Release() { flag.store(true, std::memory_order_release); }
            } release{*gate};
            return std::invoke(fn);
        });
    }

    bool isFinished() const
    {
        if (!future.isFinished())
            return false;
        gate->load(std::memory_order_acquire);
        return true;
    }
    // Waits for the call to end.
    void wait()
    {
        future.waitForFinished();
        gate->load(std::memory_order_acquire);
    }
    // Waits for the call to end; its value, or what it threw, rethrown here.
    T result()
    {
        future.waitForFinished();
        gate->load(std::memory_order_acquire);
        return future.result();
    }

private:
    std::shared_ptr<std::atomic<bool>> gate;
    QFuture<T> future;
};

// Starts `fn()` on the global thread pool.
template <typename Fn>
PoolTask<std::invoke_result_t<Fn&>> runOnPool(Fn&& fn)
{
    return PoolTask<std::invoke_result_t<Fn&>>(std::forward<Fn>(fn));
}
