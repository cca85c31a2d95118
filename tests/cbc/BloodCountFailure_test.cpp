// Tests that a failure inside the blood count reaches its caller as a catchable exception.
#include "Log.h"
#include "cbc/Cbc.h"
#include "CbcTestSupport.h"
#include "TubeLayout.h"

#include <cstdlib>
#include <new>

#include <gtest/gtest.h>

// This test program's allocator can be told to fail: after `allocationsBeforeFailure` more
// allocations the next one throws std::bad_alloc, as an exhausted heap would.
namespace {
thread_local long allocationsBeforeFailure = -1;  // -1: never fail
thread_local long allocationsCounted = 0;
}  // namespace

void* operator new(std::size_t size)
{
    if (allocationsBeforeFailure == 0) {
        allocationsBeforeFailure = -1;
        throw std::bad_alloc();
    }
    if (allocationsBeforeFailure > 0)
        --allocationsBeforeFailure;
    ++allocationsCounted;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

TEST(BloodCountFailure, AllocationFailureAnywhereReachesTheCaller)
{
    const BoxOInterfaces in = TubeLayout().build();
    Log::Instance();

    // How many allocations one complete count makes.
    long total = 0;
    {
        auto set = makeResultSet(true);
        CBC cbc(TubeLayout::PPM);
        StderrCapture capture;
        allocationsCounted = 0;
        cbc.processCBC(*set, in);
        total = allocationsCounted;
    }
    ASSERT_GT(total, 0);

    for (long n = 0; n < total; ++n) {
        auto set = makeResultSet(true);
        CBC cbc(TubeLayout::PPM);
        StderrCapture capture;
        bool caught = false;
        allocationsBeforeFailure = n;
        try {
            cbc.processCBC(*set, in);
        } catch (const std::bad_alloc&) {
            caught = true;
        }
        allocationsBeforeFailure = -1;
        EXPECT_TRUE(caught) << "allocation " << n << " of " << total;
    }
}
