// Analysis images built on planes handed on through a pool.
#include "ifinder/Image.h"
#include "ifinder/PlanePool.h"

#include "DebugCapture.h"
#include "ifinder/ImageEnvironment.h"
#include "ifinder/RawImage.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// A frame of the given size whose pixels follow `value`.
struct Frame {
    // The members are built in declaration order, so env is constructed before raw takes it. Keep
    // env declared first.
    Frame(int width, int height, const std::function<unsigned short(int, int)>& value)
        : raw(short(width), short(height), 0, 0, env)
    {
        for (int r = 0; r < height; ++r)
            for (int c = 0; c < width; ++c)
                raw.append(value(r, c));
        raw.setBayer(RawImage::gb);
    }
    ImageEnvironment env;
    RawImage raw;
};

// Compares all three channels at every pixel. ASSERT_EQ returns from this helper at the first
// mismatch.
void expectSameImage(const Img::Image& a, const Img::Image& b)
{
    ASSERT_EQ(a.get_NumRows(), b.get_NumRows());
    ASSERT_EQ(a.get_NumCol(), b.get_NumCol());
    for (short ch = 0; ch < 3; ++ch)
        for (short r = 0; r < a.get_NumRows(); ++r)
            for (short c = 0; c < a.get_NumCol(); ++c)
                ASSERT_EQ(a.getImagePoint(ch, r, c), b.getImagePoint(ch, r, c)) << ch << " " << r << " " << c;
}

}  // namespace

TEST(PlanePool, ImageOnPlanesOfAnEarlierImageEqualsOneOnFreshPlanes)
{
    DebugCapture quiet;
    // The two frames differ in size and in values, so any data left in reused planes would show as
    // a mismatch.
    Frame earlier(64, 40, [](int r, int c) { return (unsigned short)(3900 - (r * 31 + c * 17) % 2000); });
    Frame later(60, 36, [](int r, int c) { return (unsigned short)(300 + (r * 7 + c * 13) % 1500 + (c % 5) * 90); });
    Img::PlanePool pool;
    {
        // While the image lives, its planes stay out of the pool. Leaving the scope hands them
        // back, giving kept() 1.
        Img::Image first(&pool);
        ASSERT_EQ(first.put_image(&earlier.raw), 1);
        EXPECT_EQ(pool.kept(), 0u);
    }
    EXPECT_EQ(pool.kept(), 1u);

    Img::Image reused(&pool);
    ASSERT_EQ(reused.put_image(&later.raw), 1);
    EXPECT_EQ(pool.kept(), 0u);  // the smaller frame took the kept planes
    Img::Image fresh;
    ASSERT_EQ(fresh.put_image(&later.raw), 1);
    // The image on reused planes must match one on fresh planes at every pixel.
    expectSameImage(reused, fresh);
}

TEST(PlanePool, LargerFrameGetsNewPlanesAndThePoolKeepsAtMostItsLimit)
{
    DebugCapture quiet;
    Frame small(20, 10, [](int r, int c) { return (unsigned short)(1000 + r + c); });
    Frame large(40, 30, [](int r, int c) { return (unsigned short)(1000 + r * c); });
    // A limit of 1 lets the pool hold at most one set of planes.
    Img::PlanePool pool(1);
    {
        Img::Image a(&pool);
        a.put_image(&small.raw);
    }
    {
        Img::Image b(&pool);
        Img::Image c(&pool);
        ASSERT_EQ(b.put_image(&large.raw), 1);  // too small a kept set: new planes
        // The 20 x 10 set stays kept because it is too small for the larger frame.
        EXPECT_EQ(pool.kept(), 1u);
        ASSERT_EQ(c.put_image(&large.raw), 1);
        Img::Image fresh;
        fresh.put_image(&large.raw);
        expectSameImage(b, fresh);
    }
    // Both b and c hand back their sets, but the limit leaves one kept.
    EXPECT_EQ(pool.kept(), 1u);
}

TEST(PlanePool, LargePlanesStartOnHugePageBoundariesAndEveryPlaneOnACacheLine)
{
    constexpr size_t HUGE_PAGE = size_t(2) << 20;
    const size_t tubeFrame = 2592 * 200;
    // The sizes straddle a 2 MiB page of doubles: 262143 values need only 64-byte alignment, and
    // 262144 values (2097152 bytes) need huge-page alignment. The tube frame holds 518400 values.
    for (const size_t values : {size_t(1), size_t(20 * 10), HUGE_PAGE / sizeof(double) - 1, HUGE_PAGE / sizeof(double), tubeFrame}) {
        const Img::PlaneMemory plane = Img::allocatePlane(values);
        const auto address = reinterpret_cast<uintptr_t>(plane.get());
        EXPECT_EQ(address % (values * sizeof(double) >= HUGE_PAGE ? HUGE_PAGE : 64), 0u) << values;
        // Every value is there to write (the address checker sees past the end).
        plane[0] = 1;
        // Writing the last value checks that the whole requested length was allocated.
        plane[values - 1] = 2;
        EXPECT_EQ(plane[values - 1], 2);
    }
}
