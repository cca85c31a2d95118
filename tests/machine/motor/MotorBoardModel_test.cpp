// The simulated motor board's rules and timing: report order, delays and run validation.
#include "machine/motor/motorjux/MotorBoardModel.h"

#include <QList>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

namespace {

// Runs the model in test time: keeps its timers, fires them in order and records each report
// with the time it was made.
class TestHost : public MotorBoardModel::Host {
public:
    // One report as the host saw it: the test time it was made at, the packet type and the payload
    // as 16-bit words. The defaulted == lets EXPECT_EQ compare whole lists of reports, and PrintTo
    // shows a mismatch as "time ms: type { words }".
    struct Report {
        int64_t atMs;
        uint16_t type;
        QList<int> words;
        bool operator==(const Report&) const = default;
        friend void PrintTo(const Report& r, std::ostream* os)
        {
            *os << r.atMs << " ms: " << r.type << " {";
            for (const int word : r.words)
                *os << ' ' << word;
            *os << " }";
        }
    };

    void report(const Packet& packet) override
    {
        QList<int> words;
        // Words are little-endian byte pairs, so bytes 0x54, 0x01 give 340. With an odd length the
        // last byte is left out, because i + 1 < length fails for it.
        for (int i = 0; i + 1 < packet.length; i += 2)
            words.append(packet.payload[i] | (packet.payload[i + 1] << 8));
        // Only fireNext moves now. A report made outside fired(), such as one from runSequence or
        // seekTo, carries the time of the last timer fired.
        reports.append({now, packet.type, words});
    }
    // A timer holds at most one due time, so restarting it replaces the earlier one. The delay
    // counts from the current test time.
    void startTimer(MotorBoardModel::Timer timer, int milliseconds) override { due[timer] = now + milliseconds; }

    // Fires the earliest timer; false when none runs.
    bool fireNext(MotorBoardModel& model)
    {
        int next = -1;
        for (int timer = 0; timer < MotorBoardModel::TIMER_COUNT; ++timer)
            if (due[timer] && (next < 0 || *due[timer] < *due[next]))
                next = timer;
        if (next < 0)
            return false;
        // The clock jumps to the due time, and the slot is cleared before fired() runs. So the
        // model's reports carry that time, and the model can restart the same timer from inside
        // fired().
        now = *due[next];
        due[next].reset();
        model.fired(MotorBoardModel::Timer(next));
        return true;
    }
    void runUntilIdle(MotorBoardModel& model)
    {
        while (fireNext(model)) {
        }
    }

    int64_t now = 0;
    std::optional<int64_t> due[MotorBoardModel::TIMER_COUNT];
    QList<Report> reports;
};

// Builds a RunSeq from (seconds, rpm) pairs in order, with count as the number of pairs and the
// other two step fields zero. An empty list gives count 0.
RunSeq sequence(std::initializer_list<std::pair<int, int>> steps)
{
    RunSeq seq{};
    for (const auto& [seconds, rpm] : steps)
        seq.steps[seq.count++] = RunStep{uint16_t(seconds), uint16_t(rpm), 0, 0};
    return seq;
}

class MotorBoardModelTest : public ::testing::Test {
protected:
    TestHost host;
    MotorBoardModel model{host};
};

TEST_F(MotorBoardModelTest, StandardProfileReportsEachStepStartAndAtSpeedWithItsTiming)
{
    // Two steps are given and three are counted: the model adds a step that stops the rotor.
    model.runSequence(sequence({{15, 5000}, {285, 11000}}));
    EXPECT_EQ(model.stepCount(), 3);
    EXPECT_TRUE(model.spinning());
    host.runUntilIdle(model);
    // Acceleration ticks: 91 to 5000 RPM, 110 to 11000, 200 down to a stop.
    const QList<TestHost::Report> expected = {
        {1, 950, {2, 0, 340}},
        {1 + 9100, 950, {3, 0, 0}},
        {1 + 9100 + 15000, 950, {2, 1, 316}},
        {1 + 9100 + 15000 + 11000, 950, {3, 1, 0}},
        {1 + 9100 + 15000 + 11000 + 285000, 950, {2, 2, 20}},
        {1 + 9100 + 15000 + 11000 + 285000 + 20000, 950, {3, 2, 0}},
        {1 + 9100 + 15000 + 11000 + 285000 + 20000 + 100, 950, {1, 0, 0}},
    };
    // Times are in ms, and one acceleration tick is 100 ms. Step 0 starts at 1 ms, is at speed
    // 9100 ms later and holds 15000 ms, so step 1 starts at 24101. Each step gives {2, step, ...}
    // at its start and {3, step, 0} at speed. The final {1, 0, 0} comes 100 ms after the stop is
    // reached.
    EXPECT_EQ(host.reports, expected);
    EXPECT_FALSE(model.spinning());
}

TEST_F(MotorBoardModelTest, TimingFiguresOfTheCurrentStep)
{
    model.runSequence(sequence({{15, 5000}, {285, 11000}}));
    EXPECT_EQ(model.accelTime(), 91);
    // 3401 equals 91 + 150 + 110 + 2850 + 200, the acceleration and hold ticks of all three steps;
    // 150 is step 0's 15 s hold in 100 ms ticks.
    EXPECT_EQ(model.cycleTime(), 3401);
    EXPECT_EQ(model.cruiseTime(), 150);
    // Same speed as the step before: one tick.
    model.runSequence(sequence({{10, 5000}, {10, 5000}}));
    host.fireNext(model);  // start of step 0
    host.fireNext(model);  // at speed
    EXPECT_EQ(model.accelTime(), 1);
    EXPECT_EQ(model.cycleTime(), 1 + 100 + 91);
}

TEST_F(MotorBoardModelTest, OnceTheRunHasEndedNoStepIsTimed)
{
    RunSeq tenSteps{};
    for (int i = 0; i < RunSeq::MAX_STEPS; ++i)
        tenSteps.steps[tenSteps.count++] = RunStep{10, uint16_t(1000 + i * 100), 0, 0};
    const struct {
        const char* what;
        RunSeq seq;
        int steps;
    } cases[] = {{"two steps and the stop", sequence({{15, 5000}, {285, 11000}}), 3},
                 {"ten steps and the stop", tenSteps, RunSeq::MAX_STEPS + 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        model.runSequence(c.seq);
        ASSERT_EQ(model.stepCount(), c.steps);
        host.runUntilIdle(model);
        ASSERT_FALSE(model.spinning());
        EXPECT_EQ(model.accelTime(), 0);
        EXPECT_EQ(model.cruiseTime(), 0);
        EXPECT_EQ(model.cycleTime(), 0);
    }
    // An invalid sequence leaves no step either.
    model.runSequence(sequence({}));
    EXPECT_EQ(model.accelTime(), 0);
    EXPECT_EQ(model.cruiseTime(), 0);
}

TEST_F(MotorBoardModelTest, ValidationRefusesWhatTheBoardCannotRun)
{
    // The cases show these rules: 1 to 10 steps, at most 900 s a step, speeds from 390 to 12100
    // RPM, and no step slower than the one before. A step under 5 s is refused even when it is
    // given last, since the appended stop follows it. A last step of 0 s at 0 RPM is taken as the
    // stop itself, so nothing is appended and the count is 2.
    const struct {
        const char* what;
        RunSeq seq;
        bool valid;
        int count;
    } cases[] = {
        {"no step", sequence({}), false, 0},
        {"eleven steps", [] { RunSeq s = sequence({{5, 500}}); s.count = 11; return s; }(), false, 0},
        {"short middle step", sequence({{4, 5000}, {10, 6000}}), false, 0},
        {"long step", sequence({{901, 5000}}), false, 0},
        {"below the lowest speed", sequence({{10, 389}}), false, 0},
        {"above the highest speed", sequence({{10, 12101}}), false, 0},
        {"slowing down", sequence({{10, 11000}, {10, 5000}}), false, 0},
        {"lowest and highest speeds", sequence({{5, 390}, {900, 12100}}), true, 3},
        {"ten steps and a stop", [] {
             // Ten steps rising by 100 RPM from 1000; the appended stop makes 11.
             RunSeq s{};
             for (int i = 0; i < 10; ++i)
                 s.steps[s.count++] = RunStep{10, uint16_t(1000 + i * 100), 0, 0};
             return s;
         }(), true, 11},
        {"last step a stop of 0 s", sequence({{10, 5000}, {0, 0}}), true, 2},
        {"a short step before the appended stop", sequence({{10, 5000}, {2, 6000}}), false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing the reports and the run timer slot keeps each case from seeing what the
        // previous one left.
        host.reports.clear();
        host.due[MotorBoardModel::RunTimer].reset();
        model.runSequence(c.seq);
        EXPECT_EQ(model.sequenceValid(), c.valid);
        EXPECT_EQ(model.stepCount(), c.count);
        // A valid sequence reports nothing yet and starts the run timer 1 ms ahead. An invalid one
        // at once reports a 950 packet {0, 4, 0} and starts no timer.
        if (c.valid) {
            EXPECT_TRUE(host.reports.isEmpty());
            EXPECT_EQ(host.due[MotorBoardModel::RunTimer], host.now + 1);
        } else {
            EXPECT_EQ(host.reports, (QList<TestHost::Report>{{host.now, 950, {0, 4, 0}}}));
            EXPECT_FALSE(host.due[MotorBoardModel::RunTimer].has_value());
        }
    }
}

TEST_F(MotorBoardModelTest, IndexEndsAtPositionOneIndexed)
{
    EXPECT_EQ(model.position(), 1242);
    model.indexRotor();
    EXPECT_TRUE(model.seeking());
    host.runUntilIdle(model);
    // Indexing reports {4, 0} at once, then both {5, 1} and {1, 1} after 3000 ms.
    EXPECT_EQ(host.reports, (QList<TestHost::Report>{{0, 948, {4, 0}}, {3000, 948, {5, 1}}, {3000, 948, {1, 1}}}));
    EXPECT_EQ(model.position(), 1);
    EXPECT_TRUE(model.indexed());
    EXPECT_FALSE(model.seeking());
}

TEST_F(MotorBoardModelTest, SeekTravelsForwardThenHoldsForTheHoldTime)
{
    model.seekTo(100, 5000);
    // The first timer fired is the arrival at 100. The report {6, 1242} was made by seekTo itself
    // at time 0.
    host.fireNext(model);
    EXPECT_TRUE(model.holding());
    host.runUntilIdle(model);
    // Travel took 2312 = 2 × (906 + 250) ms, where 906 = 2048 − 1242 + 100 is the forward
    // distance. The 5000 ms hold then ends at 7312.
    const QList<TestHost::Report> expected = {
        {0, 948, {6, 1242}}, {2312, 948, {7, 100}}, {2312, 948, {1, 100}}, {7312, 948, {9, 100}}};
    EXPECT_EQ(host.reports, expected);
    EXPECT_FALSE(model.holding());
    EXPECT_EQ(model.position(), 100);
}

TEST_F(MotorBoardModelTest, StatusReplyCarriesPositionAndFlags)
{
    model.indexRotor();
    host.runUntilIdle(model);
    model.seekTo(855, 20000);
    host.fireNext(model);  // at the target, holding
    host.reports.clear();
    model.queryMotorStatus();
    host.fireNext(model);
    EXPECT_EQ(host.reports, (QList<TestHost::Report>{{host.now, 953, {855, 0x9}}}));
    // Indexing ends at 3000 ms, and the move from 1 to 855 takes 2 × (854 + 250) ms. The status
    // reply comes 70 ms after the query.
    EXPECT_EQ(host.now, 3000 + 2 * (854 + 250) + 70);
}

TEST_F(MotorBoardModelTest, AbortStopsHoldingButTheRunGoesOn)
{
    model.runSequence(sequence({{10, 5000}}));
    host.fireNext(model);  // step 0 starts
    model.abort();
    host.runUntilIdle(model);
    ASSERT_GE(host.reports.size(), 3);
    // Report 0 is the start of step 0 at 1 ms. The abort gives 952 {2} at once and 952 {1} 3000 ms
    // later.
    EXPECT_EQ(host.reports[1], (TestHost::Report{1, 952, {2}}));
    EXPECT_TRUE(host.reports.contains(TestHost::Report{3001, 952, {1}}));
    // The run timer was left running: the sequence still completes.
    EXPECT_EQ(host.reports.last().words, (QList<int>{1, 0, 0}));
}

}  // namespace
