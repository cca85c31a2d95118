// The simulator's time scale.
#include "SimTime.h"

#include <gtest/gtest.h>

TEST(SimTime, ScalesBoardDurations)
{
    using std::chrono::milliseconds;
    // At the default scale a duration is unchanged; scaled divides by the scale, so 1500 ms at
    // scale 10 becomes 150 ms.
    EXPECT_EQ(SimTime::scaled(milliseconds(1500)), milliseconds(1500));
    SimTime::setScale(10);
    EXPECT_EQ(SimTime::scaled(milliseconds(1500)), milliseconds(150));
    SimTime::setScale(0);  // ignored
    EXPECT_EQ(SimTime::scale(), 10.0);
    SimTime::setScale(0.5);
    EXPECT_EQ(SimTime::scaled(milliseconds(100)), milliseconds(200));
    // The scale is process-wide, so it is put back to 1.
    SimTime::setScale(1);
}
