// The named resource lock: holders, refusals and their log lines.
#include "machine/link/SharedResource.h"

#include "support/HangBound.h"
#include "support/LogCapture.h"
#include "support/StderrCapture.h"

#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Each test gets its own bus lock, and can have it held by a second thread while the test thread
// tries to take it.
class SharedResourceTest : public ::testing::Test {
protected:
    // Holds the lock on another thread until released.
    void holdElsewhere(const QString& who)
    {
        // The thread takes the lock, signals that it has it, then holds it until `letGo` is set
        // and releases it under the same name.
        holder = std::thread([this, who] {
            bus.acquire(who);
            taken = true;
            while (!letGo)
                QThread::msleep(1);
            bus.release(who);
        });
        // Returns only once the other thread holds the lock, so the test body always starts
        // against a held lock.
        while (!taken)
            QThread::msleep(1);
    }
    // Lets any holder go and joins it: a thread still joinable when destroyed would end the
    // program.
    void TearDown() override
    {
        letGo = true;
        if (holder.joinable())
            holder.join();
    }

    LogCapture log{LogLevel::TRACE};
    SharedResource bus{QStringLiteral("i2c")};
    std::thread holder;
    std::atomic<bool> taken{false};
    std::atomic<bool> letGo{false};
};

TEST_F(SharedResourceTest, TheHolderIsRecordedAndClearedOnRelease)
{
    // A free lock reports "-none-" as its holder.
    EXPECT_EQ(bus.holder(), QStringLiteral("-none-"));
    EXPECT_TRUE(bus.acquire(QStringLiteral("camera")));
    EXPECT_EQ(bus.holder(), QStringLiteral("camera"));
    EXPECT_TRUE(bus.heldbythis());
    EXPECT_TRUE(bus.release(QStringLiteral("camera")));
    EXPECT_EQ(bus.holder(), QStringLiteral("-none-"));

    // Names the thread so the failure line below can be matched.
    QThread::currentThread()->setObjectName(QStringLiteral("MainThread"));
    StderrCapture capture;
    // When nobody holds the lock, asking whether this thread holds it fails and logs the thread,
    // the bus and the holder.
    EXPECT_FALSE(bus.heldbythis());
    EXPECT_TRUE(capture.take().contains(": FAIL: thread MainThread attempted to use bus i2c, held by -none-\n"));
}

TEST_F(SharedResourceTest, TryacquireOnAHeldLockFailsAtOnce)
{
    holdElsewhere(QStringLiteral("camera"));
    StderrCapture capture;
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(bus.tryacquire(QStringLiteral("sensor")));
    // Without a time-out the attempt returns within 50 ms rather than waiting for the holder.
    EXPECT_LT(timer.elapsed(), 50);
    EXPECT_TRUE(capture.take().contains(": (1): i2c FAILED to acquire by sensor\n"));
    EXPECT_EQ(bus.holder(), QStringLiteral("camera"));
    EXPECT_FALSE(bus.heldbythis());
}

TEST_F(SharedResourceTest, TryacquireWithATimeOutWaitsThatLong)
{
    holdElsewhere(QStringLiteral("camera"));
    StderrCapture capture;
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(bus.tryacquire(QStringLiteral("sensor"), 100));
    // With a 100 ms time-out the attempt waits close to that long, 95 ms at least and under 400.
    EXPECT_GE(timer.elapsed(), 95);
    EXPECT_LT(timer.elapsed(), 400);
    EXPECT_TRUE(capture.take().contains(": (2): i2c FAILED to acquire by sensor\n"));

    letGo = true;
    // Once the holder is told to let go, a wait up to the hang bound is enough to take the lock.
    EXPECT_TRUE(bus.tryacquire(QStringLiteral("sensor"), HANG_BOUND_MS));
    EXPECT_TRUE(bus.heldbythis());
    EXPECT_TRUE(bus.release(QStringLiteral("sensor")));
}

TEST_F(SharedResourceTest, OnlyTheHolderMayRelease)
{
    holdElsewhere(QStringLiteral("camera"));
    StderrCapture capture;
    // A release by someone other than the holder is refused, logged, and leaves the holder
    // unchanged.
    EXPECT_FALSE(bus.release(QStringLiteral("sensor")));
    EXPECT_TRUE(capture.take().contains(": FAIL: i2c released by sensor, held by camera\n"));
    EXPECT_EQ(bus.holder(), QStringLiteral("camera"));
    // The lock is still the holder's: nobody else gets it.
    EXPECT_FALSE(bus.tryacquire(QStringLiteral("sensor")));
    EXPECT_FALSE(bus.release(QStringLiteral("sensor")));
}

}  // namespace
