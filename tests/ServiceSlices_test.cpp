// The service loop's slice schedule over its 20 ticks.
#include "ServiceSlices.h"

#include <gtest/gtest.h>

using namespace ServiceSlices;

TEST(ServiceSlices, RatesOverTwentyTicks)
{
    struct Case {
        Slice slice;
        int perCycle;
    };
    const Case cases[] = {{MOTOR, 20}, {LCD, 10}, {CAMERA, 10}, {ACTUATOR, 10},
                          {FAN, 10},   {MENU, 2}, {CONFIG, 1},  {TEMPERATURE, 1}};
    for (const Case& c : cases) {
        int count = 0;
        for (int tick = 0; tick < TICKS; ++tick)
            count += (forTick(tick) & c.slice) ? 1 : 0;
        EXPECT_EQ(count, c.perCycle) << c.slice;
    }
}

TEST(ServiceSlices, TicksOfEachSlice)
{
    // The first service tick after start-up is tick 2: motor, LCD, actuator and fan, no camera.
    EXPECT_EQ(forTick(2), unsigned(MOTOR | LCD | ACTUATOR | FAN));
    EXPECT_EQ(forTick(1), unsigned(MOTOR | CAMERA));
    EXPECT_EQ(forTick(10), unsigned(MOTOR | LCD | ACTUATOR | FAN | MENU));
    EXPECT_EQ(forTick(0), unsigned(MOTOR | LCD | ACTUATOR | FAN | MENU | CONFIG | TEMPERATURE));
    for (int tick = 1; tick < TICKS; ++tick)
        EXPECT_EQ(forTick(tick) & unsigned(CONFIG | TEMPERATURE), 0u) << tick;
}
