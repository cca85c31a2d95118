// Jobs run a few at a time, their outcomes taken in input order.
#pragma once

#include <deque>
#include <future>

// Runs job(0) … job(count - 1), at most `inFlight` of them at once, each on a thread of its own, and
// hands each outcome to deliver() on the calling thread in input order. A job starts only when
// fewer than `inFlight` outcomes are running or waiting, so at most that many exist at a time.
template <class Job, class Deliver>
void runInOrder(int count, int inFlight, Job job, Deliver deliver)
{
    using Outcome = decltype(job(0));
    std::deque<std::future<Outcome>> pending;
    int next = 0;
    for (int delivered = 0; delivered < count; ++delivered) {
        while (next < count && int(pending.size()) < inFlight)
            pending.push_back(std::async(std::launch::async, job, next++));
        Outcome outcome = pending.front().get();
        pending.pop_front();
        deliver(outcome);
    }
}
