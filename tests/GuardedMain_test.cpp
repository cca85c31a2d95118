// The program's outermost frame: its exit code, and an exception that leaves the program.
#include "GuardedMain.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <stdexcept>

TEST(GuardedMain, AProgramThatEndsGivesItsOwnExitCode)
{
    for (const int code : {0, 3})
        EXPECT_EQ(guardedMain([code] { return code; }), code);
}

// Whatever leaves the program, it ends with exit code 1 and the reason in the log.
TEST(GuardedMain, AnExceptionGivesAFailureExitCodeAndALogLine)
{
    LogCapture log;
    EXPECT_EQ(guardedMain([]() -> int { throw std::runtime_error("no boards"); }), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("start-up failed: no boards")));
    EXPECT_EQ(guardedMain([]() -> int { throw 401; }), 1);
    EXPECT_EQ(log.lines().filter(QStringLiteral("start-up failed")).size(), 2);
}
