// The start-up loop and the service tick: how often the top machine runs, and which device
// slices follow it on each tick, in which order.
#include "ServiceLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using namespace ServiceSlices;

// Records each pass of the machine (as 0) and each slice (as its bit). The machine reports the end
// of its start-up on pass `startupEndsOn`, or leaves its start-up silently after pass `leavesOn`.
// From pass PASS_LIMIT on it does both, so a start-up loop that would not stop on either alone
// still ends, and the count of its passes shows the fault.
class RecordingDriven : public ServiceLoop::Driven {
public:
    static constexpr int PASS_LIMIT = 100;

    int runMachine() override
    {
        calls.push_back(0);
        ++passes;
        return passes == startupEndsOn || passes >= PASS_LIMIT ? 1 : 0;
    }
    bool machineInStartup() const override { return passes < std::min(leavesOn, PASS_LIMIT); }
    void runSlice(Slice slice) override { calls.push_back(slice); }

    // The calls of the next tick of `loop`.
    std::vector<unsigned> tick(ServiceLoop& loop)
    {
        calls.clear();
        loop.tick();
        return calls;
    }

    int startupEndsOn = 0;
    int leavesOn = 1000;
    int passes = 0;
    std::vector<unsigned> calls;
};

TEST(ServiceLoop, TheFirstTickRunsTheMachineThenTheSlicesOfTickTwo)
{
    RecordingDriven driven;
    ServiceLoop loop(driven);
    EXPECT_EQ(driven.tick(loop), (std::vector<unsigned>{0, MOTOR, LCD, ACTUATOR, FAN}));
    EXPECT_EQ(driven.tick(loop), (std::vector<unsigned>{0, MOTOR, CAMERA}));
}

// Counted from the first tick: the menu first runs on the ninth, the configuration and the
// temperatures on the nineteenth, configuration first; the machine opens every tick, once.
TEST(ServiceLoop, TheMachineOpensEveryTickAndEachSliceKeepsItsRate)
{
    RecordingDriven driven;
    ServiceLoop loop(driven);
    std::vector<int> menuTicks;
    std::vector<int> configTicks;
    int slices[TEMPERATURE + 1] = {};
    for (int n = 1; n <= 40; ++n) {
        const std::vector<unsigned> calls = driven.tick(loop);
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.front(), 0u) << "tick " << n;
        EXPECT_EQ(std::count(calls.begin(), calls.end(), 0u), 1) << "tick " << n;
        for (const unsigned call : calls)
            ++slices[call];
        if (std::count(calls.begin(), calls.end(), unsigned(MENU)))
            menuTicks.push_back(n);
        const auto config = std::find(calls.begin(), calls.end(), unsigned(CONFIG));
        if (config != calls.end()) {
            configTicks.push_back(n);
            EXPECT_EQ(std::find(calls.begin(), calls.end(), unsigned(TEMPERATURE)), config + 1);
            EXPECT_EQ(config + 2, calls.end());
        }
    }
    EXPECT_EQ(menuTicks, (std::vector<int>{9, 19, 29, 39}));
    EXPECT_EQ(configTicks, (std::vector<int>{19, 39}));
    const struct {
        Slice slice;
        int calls;
    } rates[] = {{MOTOR, 40}, {LCD, 20}, {CAMERA, 20}, {ACTUATOR, 20}, {FAN, 20}, {MENU, 4}, {CONFIG, 2}, {TEMPERATURE, 2}};
    for (const auto& rate : rates)
        EXPECT_EQ(slices[rate.slice], rate.calls) << rate.slice;
}

// The start-up makes exactly as many passes as the machine needs and runs no slice; the service
// tick then goes on from tick 2.
TEST(ServiceLoop, TheStartUpRunsTheMachineUntilItsStartUpEnds)
{
    const struct {
        int endsOn;
        int leavesOn;
        int passes;
    } cases[] = {{1, 1000, 1}, {2, 1000, 2}, {7, 1000, 7}, {0, 1, 1}, {0, 4, 4}, {5, 3, 3}};
    for (const auto& c : cases) {
        RecordingDriven driven;
        driven.startupEndsOn = c.endsOn;
        driven.leavesOn = c.leavesOn;
        ServiceLoop loop(driven);
        EXPECT_EQ(loop.runStartup(), c.passes) << c.endsOn << " " << c.leavesOn;
        EXPECT_EQ(driven.calls, std::vector<unsigned>(size_t(c.passes), 0u));
        EXPECT_EQ(driven.tick(loop), (std::vector<unsigned>{0, MOTOR, LCD, ACTUATOR, FAN}));
    }
}

}  // namespace
