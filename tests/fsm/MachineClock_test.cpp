// The machine clock: the system clock at its time scale, the installed test clock, and the step
// timer on it.
#include "fsm/MachineClock.h"
#include "fsm/StepTimer.h"

#include "support/FakeMachineClock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

namespace {

using namespace std::chrono_literals;

TEST(MachineClock, TheScaleComesFromTheEnvironmentAndDefaultsToOne)
{
    // The variable's value is saved and put back at the end, so later tests see it unchanged.
    const QByteArray saved = qgetenv(SystemMachineClock::SCALE_ENV);
    struct Case {
        const char* value;  // null: unset
        std::optional<double> scale;
    };
    // Unset and empty both give the default of 1; zero, a word and "inf" are rejected, with an
    // error quoting the value.
    for (const Case& c : {Case{nullptr, 1}, Case{"", 1}, Case{"4", 4}, Case{"0.5", 0.5}, Case{"0", std::nullopt},
                          Case{"fast", std::nullopt}, Case{"inf", std::nullopt}}) {
        if (c.value)
            qputenv(SystemMachineClock::SCALE_ENV, c.value);
        else
            qunsetenv(SystemMachineClock::SCALE_ENV);
        QString error;
        EXPECT_EQ(SystemMachineClock::scaleFromEnvironment(&error), c.scale) << (c.value ? c.value : "unset");
        if (c.scale)
            EXPECT_TRUE(error.isEmpty());
        else
            EXPECT_EQ(error, QStringLiteral("OXEL_TIME_SCALE: the time scale must be a number from 0.001 to 1000, not \"%1\"")
                                 .arg(QLatin1String(c.value)));
    }
    if (saved.isNull())
        qunsetenv(SystemMachineClock::SCALE_ENV);
    else
        qputenv(SystemMachineClock::SCALE_ENV, saved);
}

// Only a finite scale the clocks' integer nanoseconds can hold is taken: an infinite or huge one
// would overflow the elapsed time, a tiny one every sleep.
TEST(MachineClock, OnlyAFiniteScaleFromAThousandthToAThousandIsTaken)
{
    struct Case {
        const char* text;
        std::optional<double> scale;
    };
    // The bounds 0.001 and 1000 are taken inclusively, and so is exponent notation; 0.0009 and
    // 1000.5, just outside, are rejected, and so is an empty string, although an empty variable
    // gives 1.
    for (const Case& c : {Case{"0.001", 0.001}, Case{"1", 1}, Case{"10", 10}, Case{"1000", 1000}, Case{"1e3", 1000},
                          Case{"0.0009", std::nullopt}, Case{"1000.5", std::nullopt}, Case{"1e30", std::nullopt},
                          Case{"0", std::nullopt}, Case{"-2", std::nullopt}, Case{"inf", std::nullopt},
                          Case{"-inf", std::nullopt}, Case{"nan", std::nullopt}, Case{"fast", std::nullopt},
                          Case{"", std::nullopt}}) {
        QString error;
        EXPECT_EQ(SystemMachineClock::parseScale(QLatin1String(c.text), &error), c.scale) << c.text;
        EXPECT_EQ(error.isEmpty(), c.scale.has_value()) << c.text;
        // Each error is a single line.
        EXPECT_FALSE(error.contains(QLatin1Char('\n'))) << c.text;
    }
    // The error pointer may be left out.
    EXPECT_FALSE(SystemMachineClock::parseScale(QStringLiteral("inf")).has_value()) << "no reason asked for";
}

TEST(MachineClock, AScaledSystemClockSleepsShorterAndRunsFaster)
{
    // At scale 10, a 2000 ms sleep on the machine clock takes about 200 ms of real time.
    SystemMachineClock clock(10);
    const auto realStart = std::chrono::steady_clock::now();
    const auto elapsedStart = clock.elapsed();
    // The wall clock's lead over the system clock at the start, so the later difference measures
    // only what the sleep added.
    const auto wallGain = clock.wallTime() - std::chrono::system_clock::now();
    clock.sleep(2000ms);
    const auto real = std::chrono::steady_clock::now() - realStart;
    // Only lower bounds: a loaded machine makes every real wait longer.
    EXPECT_GE(real, 200ms);
    EXPECT_GE(clock.elapsed() - elapsedStart, 2000ms);
    // Real time times 9 leaves slack below the exact factor of 10 for a loaded machine.
    EXPECT_GE(clock.elapsed() - elapsedStart, real * 9);
    // 2000 ms of scaled time against about 200 ms of real time gives a lead of about 1800 ms.
    EXPECT_GE((clock.wallTime() - std::chrono::system_clock::now()) - wallGain, 1800ms);
}

TEST(MachineClock, AtScaleOneTheWallClockIsTheSystems)
{
    SystemMachineClock clock(1);
    const auto before = std::chrono::system_clock::now();
    // The scaled wall time must fall between two readings of the system clock.
    const auto wall = clock.wallTime();
    EXPECT_GE(wall, before);
    EXPECT_LE(wall, std::chrono::system_clock::now());
}

TEST(MachineClock, ATestClockIsInstalledWhileItLives)
{
    {
        // While it lives, the fake clock is the instance, and a sleep advances its time instead of
        // waiting: 1500 ms show up in sleptMs, in elapsed and in currentDateTime.
        FakeMachineClock fake;
        EXPECT_EQ(&MachineClock::instance(), &fake);
        const auto start = MachineClock::instance().currentDateTime();
        MachineClock::instance().sleep(1500ms);
        EXPECT_EQ(fake.sleptMs(), 1500);
        EXPECT_EQ(fake.elapsed(), 1500ms);
        EXPECT_EQ(start.msecsTo(MachineClock::instance().currentDateTime()), 1500);
    }
    // Once the fake clock is gone, the instance is a SystemMachineClock again.
    EXPECT_NE(dynamic_cast<SystemMachineClock*>(&MachineClock::instance()), nullptr);
}

TEST(StepTimer, MeasuresMachineClockTimeFromItsStart)
{
    // The fake clock is installed before the timer, so the timer reads it.
    FakeMachineClock clock;
    StepTimer timer;
    // An unstarted timer is invalid and reports 0.
    EXPECT_FALSE(timer.isValid());
    EXPECT_EQ(timer.elapsed(), 0);
    // The 5 s before start do not count toward elapsed.
    clock.advance(5s);
    timer.start();
    EXPECT_TRUE(timer.isValid());
    clock.advance(1500ms);
    EXPECT_EQ(timer.elapsed(), 1500);
    // Setting the wall clock back 2 h leaves elapsed at 1500, because the timer measures elapsed
    // machine time, not wall time.
    clock.setWallTime(clock.wallTime() - std::chrono::hours(2));
    EXPECT_EQ(timer.elapsed(), 1500) << "a setting of the wall clock does not count";
    // restart returns the time so far and counts again from now, so a further 20 ms reads as 20.
    EXPECT_EQ(timer.restart(), 1500);
    clock.advance(20ms);
    EXPECT_EQ(timer.elapsed(), 20);
}

}  // namespace
