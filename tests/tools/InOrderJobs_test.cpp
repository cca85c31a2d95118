// Tests of the job runner behind oxelanalyze -j: input order, freed workers, bounded outcomes.
#include "InOrderJobs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// A slow first job does not hold its worker's fellows back: with two workers, job 0 waits until
// jobs 1 to 3 are done, which only the other worker, taking one job after another, can do. The
// outcomes still come in input order.
TEST(InOrderJobs, AFreedWorkerTakesTheNextJobWhileAnEarlierOneRuns)
{
    std::atomic<int> laterDone{0};
    bool waitedOut = false;
    std::vector<int> delivered;
    runInOrder(
        6, 2,
        [&](int i) {
            if (i == 0) {
                // A bound on the wait, so a runner that keeps job 2 waiting for job 0 fails here
                // instead of hanging.
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
                while (laterDone < 3 && std::chrono::steady_clock::now() < deadline)
                    std::this_thread::yield();
                waitedOut = laterDone < 3;
            } else if (i <= 3) {
                ++laterDone;
            }
            return i * 10;
        },
        [&](int outcome) { delivered.push_back(outcome); });
    EXPECT_FALSE(waitedOut);
    EXPECT_EQ(delivered, (std::vector<int>{0, 10, 20, 30, 40, 50}));
}

// At most `workers` jobs run at once and at most four times as many outcomes are started and not
// yet delivered; every job runs once.
TEST(InOrderJobs, RunningJobsAndWaitingOutcomesAreBounded)
{
    for (const int workers : {1, 3}) {
        SCOPED_TRACE(workers);
        std::atomic<int> running{0};
        std::atomic<int> mostRunning{0};
        std::atomic<int> started{0};
        std::atomic<int> mostAhead{0};
        std::atomic<int> deliveredCount{0};
        std::vector<int> runs(200, 0);
        std::vector<int> delivered;
        runInOrder(
            200, workers,
            [&](int i) {
                const int now = ++running;
                mostRunning = std::max(mostRunning.load(), now);
                const int ahead = ++started - deliveredCount;
                mostAhead = std::max(mostAhead.load(), ahead);
                ++runs[size_t(i)];
                --running;
                return i;
            },
            [&](int outcome) {
                delivered.push_back(outcome);
                ++deliveredCount;
            });
        EXPECT_LE(mostRunning.load(), workers);
        EXPECT_LE(mostAhead.load(), 4 * workers);
        EXPECT_EQ(runs, std::vector<int>(200, 1));
        ASSERT_EQ(delivered.size(), 200u);
        for (int i = 0; i < 200; ++i)
            EXPECT_EQ(delivered[size_t(i)], i);
    }
}

TEST(InOrderJobs, NoJobsAndMoreWorkersThanJobs)
{
    int calls = 0;
    runInOrder(0, 4, [&](int i) { ++calls; return i; }, [&](int) { ++calls; });
    EXPECT_EQ(calls, 0);
    std::vector<int> delivered;
    runInOrder(2, 8, [](int i) { return i + 1; }, [&](int outcome) { delivered.push_back(outcome); });
    EXPECT_EQ(delivered, (std::vector<int>{1, 2}));
}

}  // namespace
