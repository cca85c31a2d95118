// The speed check's window rules and the position check's rest detection.
#include "PmdTestConfig.h"
#include "machine/motor/motorpmd/MotorPositionCheck.h"
#include "machine/motor/motorpmd/MotorSpeedCheck.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Chip cycles in 0.5 s (the drive's sampling).
constexpr unsigned HALF_SECOND = 9765;

// Feeds samples at a steady speed, 0.5 s apart, from where the previous one ended.
class SpeedFeed {
public:
    explicit SpeedFeed(MotorSpeedCheck& check, unsigned startTime = 1000) : check(check), time(startTime)
    {
        check.initPositionAndTime(0, time);
    }
    int sample(double rpm, unsigned cycles = HALF_SECOND)
    {
        position += rpm / 60.0 * 2048 * cycles * 5.12e-5;
        time += cycles;
        return check.monitorSpeed(int(std::lround(position)), time);
    }
    unsigned now() const { return time; }

    MotorSpeedCheck& check;
    double position = 0;
    unsigned time;
};

}  // namespace

TEST(MotorSpeedCheck, UncheckedUntilStartedAndOkInTheBand)
{
    MotorSpeedCheck check;
    check.init("-", 5000.0f / 60, 50, nullptr);
    SpeedFeed feed(check);
    EXPECT_EQ(feed.sample(3000), MotorSpeedCheck::UNCHECKED);
    EXPECT_NEAR(check.latestSpeed(), 3000, 1);
    EXPECT_EQ(check.window(), QList<float>(20, 5000.0f));  // nothing recorded while unchecked
    check.startChecking();
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(feed.sample(5020), MotorSpeedCheck::OK);
    // Backwards is a speed as well.
    MotorSpeedCheck backwards;
    backwards.init("-", 1.0f, 5, nullptr);
    backwards.initPositionAndTime(0, 0);
    backwards.monitorSpeed(-2048, 19531);  // one revolution back in ~1 s
    EXPECT_NEAR(backwards.latestSpeed(), 60, 0.1);
}

TEST(MotorSpeedCheck, WindowRulesAsATable)
{
    // Each row: the previous result the check stands on (reached by a first sample), the speed
    // of the next sample, and the result it gives.
    const struct {
        const char* what;
        double first, second;
        int firstResult, secondResult;
    } cases[] = {
        {"a dip of 3990 lowers the average by 50.5: questionable, then a glitch corrected", 3990, 5010,
         MotorSpeedCheck::QUESTIONABLE_UNDER, MotorSpeedCheck::OK},
        {"a peak of 6010: questionable over, then corrected", 6010, 4990, MotorSpeedCheck::QUESTIONABLE_OVER,
         MotorSpeedCheck::OK},
        {"a dip of 4010 stays within the band (average 4950.5)", 4010, 5000, MotorSpeedCheck::OK,
         MotorSpeedCheck::OK},
        {"still low after a questionable under: confirmation pause", 3990, 3990,
         MotorSpeedCheck::QUESTIONABLE_UNDER, MotorSpeedCheck::WAITING},
        {"over after a questionable under: no verdict", 3990, 8000, MotorSpeedCheck::QUESTIONABLE_UNDER,
         MotorSpeedCheck::OK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MotorSpeedCheck check;
        check.init("-", 5000.0f / 60, 50, nullptr);
        SpeedFeed feed(check);
        check.startChecking();
        ASSERT_EQ(feed.sample(5000), MotorSpeedCheck::OK);
        EXPECT_EQ(feed.sample(c.first), c.firstResult);
        EXPECT_EQ(feed.sample(c.second), c.secondResult);
    }
}

TEST(MotorSpeedCheck, FirstJudgedSampleAfterStartIsNeverQuestionable)
{
    MotorSpeedCheck check;
    check.init("-", 5000.0f / 60, 50, nullptr);
    SpeedFeed feed(check);
    EXPECT_EQ(feed.sample(2000), MotorSpeedCheck::UNCHECKED);
    check.startChecking();
    EXPECT_EQ(feed.sample(2000), MotorSpeedCheck::OK);  // follows 3
    EXPECT_EQ(feed.sample(2000), MotorSpeedCheck::QUESTIONABLE_UNDER);
}

TEST(MotorSpeedCheck, SteadyUnderSpeedConfirmedThreeTimesWithTwoPauses)
{
    MotorSpeedCheck check;
    check.init("-", 5000.0f / 60, 50, nullptr);
    SpeedFeed feed(check);
    check.startChecking();
    QList<int> results;
    for (int i = 0; i < 200 && check.result() != MotorSpeedCheck::UNDERSPEED; ++i)
        results.append(feed.sample(4800));
    ASSERT_EQ(results.last(), MotorSpeedCheck::UNDERSPEED);
    EXPECT_EQ(check.confirmations(), -3);
    EXPECT_EQ(results.count(MotorSpeedCheck::QUESTIONABLE_UNDER), 3);
    // Two pauses: the sample that starts each, then the 30 samples of 0.5 s within its 15 s.
    EXPECT_EQ(results.count(MotorSpeedCheck::WAITING), 2 * 31);
    const qsizetype firstPause = results.indexOf(MotorSpeedCheck::WAITING);
    EXPECT_EQ(results[firstPause - 1], MotorSpeedCheck::QUESTIONABLE_UNDER);
    // Staying low, the results cycle 0, 4, 2 without pauses.
    EXPECT_EQ(feed.sample(4800), MotorSpeedCheck::OK);
    EXPECT_EQ(feed.sample(4800), MotorSpeedCheck::QUESTIONABLE_UNDER);
    EXPECT_EQ(feed.sample(4800), MotorSpeedCheck::UNDERSPEED);
}

TEST(MotorSpeedCheck, SteadyOverSpeedReportsOverSpeed)
{
    MotorSpeedCheck check;
    check.init("-", 5000.0f / 60, 50, nullptr);
    SpeedFeed feed(check);
    check.startChecking();
    for (int i = 0; i < 200 && check.result() != MotorSpeedCheck::OVERSPEED; ++i)
        feed.sample(5300);
    EXPECT_EQ(check.result(), MotorSpeedCheck::OVERSPEED);
    EXPECT_EQ(check.confirmations(), 3);
}

TEST(MotorSpeedCheck, SmallWindowIsClampedAndWarned)
{
    LogCapture log;
    PmdTestConfig configured("<motor.speed.window.size value=\"0\"/>\n");
    MotorSpeedCheck check;
    check.init("-", 5000.0f / 60, 50, &configured.config);
    EXPECT_EQ(check.window().size(), MotorSpeedCheck::MIN_WINDOW);
    EXPECT_TRUE(log.contains(QStringLiteral("motor.speed.window.size 0 is below 2")));
    SpeedFeed feed(check);
    check.startChecking();
    EXPECT_EQ(feed.sample(5000), MotorSpeedCheck::OK);
    EXPECT_EQ(feed.sample(3000), MotorSpeedCheck::QUESTIONABLE_UNDER);
    EXPECT_EQ(feed.sample(7000), MotorSpeedCheck::OK);  // corrected pair
    EXPECT_EQ(check.window(), QList<float>(2, 5000.0f));
}

TEST(MotorSpeedCheck, LongWindowLogLineStaysBounded)
{
    LogCapture log;
    PmdTestConfig configured("<motor.speed.window.size value=\"500\"/>\n");
    MotorSpeedCheck check;
    check.init("-", 5000.0f / 60, 50, &configured.config);
    SpeedFeed feed(check);
    check.startChecking();
    feed.sample(5000);
    for (int i = 0; i < 40 && check.result() != MotorSpeedCheck::QUESTIONABLE_UNDER; ++i)
        feed.sample(2000);
    ASSERT_EQ(check.result(), MotorSpeedCheck::QUESTIONABLE_UNDER);
    bool found = false;
    for (const QString& line : log.lines())
        if (line.startsWith(QLatin1String("QUESTIONABLE - UNDER "))) {
            found = true;
            EXPECT_LT(line.indexOf(QLatin1String(" :")), 1024);
            EXPECT_TRUE(line.contains(QLatin1String("5000.0, ")));
        }
    EXPECT_TRUE(found);
}

TEST(MotorSpeedCheck, SameChipTimeTwiceIsSkipped)
{
    MotorSpeedCheck check;
    check.init("-", 5000.0f / 60, 50, nullptr);
    SpeedFeed feed(check);
    check.startChecking();
    feed.sample(5000);
    const float before = check.latestSpeed();
    EXPECT_EQ(check.monitorSpeed(int(feed.position) + 100, feed.now()), MotorSpeedCheck::OK);
    EXPECT_EQ(check.latestSpeed(), before);
    EXPECT_TRUE(std::isfinite(check.latestSpeed()));
    EXPECT_EQ(check.window(), QList<float>(20, 5000.0f) .mid(0, 19) + QList<float>{check.window().last()});
    // The chip's counter wrapping between two samples does no harm.
    MotorSpeedCheck wrap;
    wrap.init("-", 1.0f, 5, nullptr);
    wrap.initPositionAndTime(0, 0xFFFFFF00u);
    wrap.monitorSpeed(2048, 19531 - 0x100);
    EXPECT_NEAR(wrap.latestSpeed(), 60, 0.1);
}

// The window's average against the band of 5000 ± 50 RPM, on either side of each limit by 0.03:
// one sample over a long stretch (fine enough to measure to a thousandth of an RPM) joins 19
// entries of 5000.
TEST(MotorSpeedCheck, AverageJustOutsideTheBandIsQuestionable)
{
    constexpr unsigned cycles = 1u << 22;  // about 215 s
    const struct {
        double rpm;  // gives an average of 4750 + rpm / 20
        int result;
    } cases[] = {{3999.4, MotorSpeedCheck::QUESTIONABLE_UNDER},
                 {4000.6, MotorSpeedCheck::OK},
                 {5999.4, MotorSpeedCheck::OK},
                 {6000.6, MotorSpeedCheck::QUESTIONABLE_OVER}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rpm);
        MotorSpeedCheck check;
        check.init("-", 5000.0f / 60, 50, nullptr);
        check.initPositionAndTime(0, 0);
        check.startChecking();
        const int counts = int(std::lround(c.rpm / 60 * 2048 * cycles * 5.12e-5));
        const int result = check.monitorSpeed(counts, cycles);
        ASSERT_NEAR(check.latestSpeed(), c.rpm, 0.005);
        const double average = (19 * 5000.0 + check.latestSpeed()) / 20;
        ASSERT_GT(std::fabs(std::fabs(average - 5000.0) - 50.0), 0.025) << "clear of the limit";
        EXPECT_EQ(result, c.result) << average;
    }
}

// A confirmation pause that would end exactly at the chip counter's end holds to that end: a
// sample taken during it still waits.
TEST(MotorSpeedCheck, PauseEndingExactlyAtTheCounterEndSaturates)
{
    // 2^32 − 292864: this start plus the 15 s pause (292968.75 cycles) rounds to 2^32 as a float.
    constexpr unsigned start = 4294674432u;
    ASSERT_EQ(float(start) + 292968.75f, 4294967296.0f);
    MotorSpeedCheck check;
    check.init("-", 5000.0f / 60, 50, nullptr);
    SpeedFeed feed(check, start - 2 * HALF_SECOND);
    check.startChecking();
    ASSERT_EQ(feed.sample(3000), MotorSpeedCheck::QUESTIONABLE_UNDER);
    ASSERT_EQ(feed.now() + HALF_SECOND, start);
    ASSERT_EQ(feed.sample(3000), MotorSpeedCheck::WAITING);
    EXPECT_EQ(feed.sample(3000), MotorSpeedCheck::WAITING);
}

TEST(MotorPositionCheck, StandsWithinToleranceForTheHoldTime)
{
    MotorPositionCheck check;
    check.init("-", 1, 2.0f);
    check.initPositionAndTime(100, 10.0f);
    EXPECT_FALSE(check.stopped(101, 11.0f));
    EXPECT_TRUE(check.stopped(99, 12.0f));   // one count counts as standing
    EXPECT_FALSE(check.stopped(102, 12.5f));  // two counts restart the hold
    EXPECT_FALSE(check.stopped(102, 14.4f));
    EXPECT_TRUE(check.stopped(103, 14.5f));
}
