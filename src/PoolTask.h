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
// call itself waits beside the flag, so the pool thread touches it only after the hand-over:
// QtConcurrent moves its functor before running it, and a call holding a const member (a copy
// of a const reference) would be copied there instead. The cost is two atomic operations a call.
template <typename T>
class PoolTask {
public:
    template <typename Fn>
    explicit PoolTask(Fn&& fn)
    {
        auto shared = std::make_shared<Shared<std::decay_t<Fn>>>(std::forward<Fn>(fn));
        gate = std::shared_ptr<std::atomic<bool>>(shared, &shared->gate);
        gate->store(true, std::memory_order_release);
        future = QtConcurrent::run([shared = std::move(shared)] {
            shared->gate.load(std::memory_order_acquire);
            struct Release {
                std::atomic<bool>& flag;
                ~Release() { flag.store(true, std::memory_order_release); }
            } release{shared->gate};
            return std::invoke(shared->call);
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
    template <typename Call>
    struct Shared {
        explicit Shared(Call c) : call(std::move(c)) {}
        std::atomic<bool> gate{false};
        Call call;
    };

    std::shared_ptr<std::atomic<bool>> gate;
    QFuture<T> future;
};

// Starts `fn()` on the global thread pool.
template <typename Fn>
PoolTask<std::invoke_result_t<Fn&>> runOnPool(Fn&& fn)
{
    return PoolTask<std::invoke_result_t<Fn&>>(std::forward<Fn>(fn));
}
