// The kernel's memory figures under the test's path root, which every machine checks when set up.
#pragma once

#include "SimMemInfo.h"


#include <gtest/gtest.h>

// Writes "/proc/meminfo" under the current path root with MemFree `freeKb`.
inline void writeMemInfo(qint64 freeKb = SimMemInfo::DEFAULT_FREE_KB)
{
    ASSERT_TRUE(SimMemInfo::write(freeKb));
}
