// Jobs run on a few worker threads, their outcomes taken in input order.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

// Runs job(0) … job(count - 1) on `workers` threads and hands each outcome to deliver() on the
// calling thread in input order. A worker starts its next job as soon as its last one is done, so
// a slow job holds back only the delivery of the outcomes after it, not their work. A job starts
// only within 4 x workers of the next outcome to deliver, so at most that many outcomes are
// running or waiting at a time.
template <class Job, class Deliver>
void runInOrder(int count, int workers, Job job, Deliver deliver)
{
    using Outcome = decltype(job(0));
    const int ahead = 4 * std::max(workers, 1);
    std::mutex mutex;
    std::condition_variable changed;
    std::map<int, Outcome> done;
    int next = 0;
    int delivered = 0;
    const auto work = [&] {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            changed.wait(lock, [&] { return next >= count || next < delivered + ahead; });
            if (next >= count)
                return;
            const int i = next++;
            lock.unlock();
            Outcome outcome = job(i);
            lock.lock();
            done.emplace(i, std::move(outcome));
            changed.notify_all();
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < std::min(workers, count); ++t)
        threads.emplace_back(work);
    while (delivered < count) {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return done.count(delivered) != 0; });
        auto found = done.find(delivered);
        Outcome outcome = std::move(found->second);
        done.erase(found);
        lock.unlock();
        deliver(outcome);
        lock.lock();
        ++delivered;
        changed.notify_all();
    }
    for (std::thread& thread : threads)
        thread.join();
}
