// The float top finder's rules on small built frames: the band level, the carried band position
// and the choice between the band candidate and the alternative.
#include "RodAnalysis.h"
#include "ScanTestImages.h"

#include "ifinder/BoxOInterfaces.h"
#include "ifinder/ZubMath.h"
#include "ifinder/interfaces/FloatTop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int START = 50;
constexpr int CENTRE_ROW = 40;
// The seven ten-row bands around the centre row start at these rows.
constexpr int FIRST_BAND_ROW = CENTRE_ROW - 35;
constexpr int BANDS = 7;

// Plateaus of a profile along the window: value from the window column `from` on.
struct Plateau {
    int from;
    double value;
};

double plateauValue(const std::vector<Plateau>& plateaus, int column)
{
    double value = plateaus.front().value;
    for (const Plateau& p : plateaus)
        if (column >= p.from)
            value = p.value;
    return value;
}

// A profile through knots (window column, value), linear between them and flat beyond: big
// changes ramp, since the ratio interpolation of the mosaic overshoots at a sharp edge.
double throughKnots(const std::vector<Plateau>& knots, int column)
{
    if (column <= knots.front().from)
        return knots.front().value;
    for (size_t k = 1; k < knots.size(); ++k) {
        const Plateau& a = knots[k - 1];
        const Plateau& b = knots[k];
        if (column <= b.from)
            return column == b.from ? b.value : a.value + (b.value - a.value) * (column - a.from) / (b.from - a.from);
    }
    return knots.back().value;
}

// Every site of the mosaic holds the value of its row's band at its column, so red, green and
// blue are equal and exact wherever a column's neighbours hold its value.
struct BandFrame {
    explicit BandFrame(const std::function<double(int band, int column)>& value)
    {
        image = ScanTestImages::fromMosaic(80, 800, [&](int r, int c) -> short {
            const int band = std::clamp((r - FIRST_BAND_ROW) / 10, 0, BANDS - 1);
            return short(std::lround(value(r < FIRST_BAND_ROW ? 0 : band, c - START)));
        });
        finder = std::make_unique<FloatTop>(*image, interfaces);
        finder->windowStart = START;
        finder->windowEnd = 750;
        finder->chunkRows = 10;
        interfaces.centerRow.set(CENTRE_ROW);
    }

    std::unique_ptr<Img::Image> image;
    BoxOInterfaces interfaces;
    std::unique_ptr<FloatTop> finder;
};

}  // namespace

// The band position is the last column above min + 0.2 x (max - min) before a column below it.
// Each profile holds two plateaus just either side of that level, so a level of 0.18 or 0.22 of
// the range, or one not lifted by the minimum, lands on another plateau's edge.
TEST(FloatTopRule, BandPositionIsTheFallThroughTwentyPercentOfTheRange)
{
    QuietDebug quiet;
    struct Case {
        double low, high;
    };
    for (const Case c : {Case{100, 1100}, Case{300, 1300}}) {
        const double level = c.low + 0.2 * (c.high - c.low);
        // Column 349 is the last at level + 2, column 350 the first at level - 2.
        const std::vector<Plateau> profile{{200, c.high}, {300, level + 2}, {349, level + 2},
                                           {350, level - 2}, {400, level - 2}, {500, c.low}};
        // Other fractions of the range fall on other plateau edges.
        ASSERT_LT(c.low + 0.18 * (c.high - c.low), level - 2);
        ASSERT_GT(c.low + 0.22 * (c.high - c.low), level + 2);
        ASSERT_LT(0.2 * (c.high - c.low), level - 2);
        BandFrame frame([&](int, int column) { return throughKnots(profile, column); });
        std::vector<double> positions;
        const double mean = frame.finder->findFloatTop(positions);
        EXPECT_EQ(mean, 349.0) << c.low;
        EXPECT_EQ(positions, std::vector<double>(BANDS, 349.0)) << c.low;
        EXPECT_EQ(frame.finder->chunkPositions, std::vector<double>(BANDS, START + 349.0)) << c.low;
    }
}

// A plateau exactly at the level is not below it, and nothing after it is above it: no band
// falls, so no position is kept.
TEST(FloatTopRule, PlateauAtTheLevelIsNotAFall)
{
    QuietDebug quiet;
    // min 100, max 1100: the level is 300, the plateau's value.
    const std::vector<Plateau> profile{{200, 1100}, {300, 300}, {350, 300}, {450, 100}};
    BandFrame frame([&](int, int column) { return throughKnots(profile, column); });
    std::vector<double> positions;
    EXPECT_EQ(frame.finder->findFloatTop(positions), 0.0);
    EXPECT_TRUE(positions.empty());
    EXPECT_EQ(frame.finder->chunkPositions, std::vector<double>(BANDS, START + 0.0));
}

// A band without a fall repeats the position of the band before it (0 before any fall, which the
// outlier removal drops). The bands fall at 400 and 402 or rise without falling.
TEST(FloatTopRule, BandWithoutAFallRepeatsThePreviousPosition)
{
    QuietDebug quiet;
    constexpr int NONE = -1;
    auto profileOf = [](int fall) -> std::vector<Plateau> {
        if (fall == NONE)
            return {{0, 100}, {201, 1100}};
        return {{0, 1100}, {fall + 1, 100}};
    };
    struct Case {
        const char* name;
        std::vector<int> falls;
        std::vector<double> carried;
        size_t kept;
    };
    const Case cases[] = {
        {"400, 402, none", {400, 402, NONE, 400, 402, NONE, 400}, {400, 402, 402, 400, 402, 402, 400}, 7},
        {"none first", {NONE, 400, 402, NONE, 400, 402, NONE}, {0, 400, 402, 402, 400, 402, 402}, 6},
    };
    for (const Case& c : cases) {
        BandFrame frame([&](int band, int column) { return plateauValue(profileOf(c.falls[size_t(band)]), column); });
        std::vector<double> positions;
        const double mean = frame.finder->findFloatTop(positions);
        std::vector<double> columns;
        for (const double p : c.carried)
            columns.push_back(START + p);
        EXPECT_EQ(frame.finder->chunkPositions, columns) << c.name;
        // Only the leading 0 goes as an outlier; the rest is averaged.
        std::vector<double> kept(c.carried.end() - std::ptrdiff_t(c.kept), c.carried.end());
        EXPECT_EQ(positions, kept) << c.name;
        EXPECT_DOUBLE_EQ(mean, ZubMath::Statistics::Average(kept)) << c.name;
    }
}

namespace {

// Green and red 1024 everywhere (a power of two, so the ratio interpolation is exact), blue from
// the plateaus by image column; the band of rows around the centre row 20.
struct BlueFrame {
    explicit BlueFrame(const std::vector<Plateau>& blue)
    {
        image = ScanTestImages::fromMosaic(40, 600, [&](int r, int c) -> short {
            if ((r % 2) == (c % 2) || (r % 2) == 0)
                return 1024;
            return short(plateauValue(blue, c));
        });
        finder = std::make_unique<FloatTop>(*image, interfaces);
        finder->windowStart = 100;
        finder->windowEnd = 500;
        interfaces.centerRow.set(20);
    }
    // The band candidate o = window start + orig + 1 is column 400.
    double choose(double alt)
    {
        finder->chooseFloatTop(299.0, alt);
        return finder->position;
    }

    std::unique_ptr<Img::Image> image;
    BoxOInterfaces interfaces;
    std::unique_ptr<FloatTop> finder;
};

}  // namespace

// Within 5 columns the larger candidate wins; farther apart the blue falls decide. The blue here
// always decides against the larger one: it dips just past column 400 (a steep fall across the
// band candidate) when the alternative lies above it, and is flat when it lies below.
TEST(FloatTopRule, CloseCandidatesPickTheLargerFarOnesTheBlueFall)
{
    QuietDebug quiet;
    const std::vector<Plateau> dipAfterBand{{0, 1200}, {399, 200}, {404, 1200}};
    const std::vector<Plateau> flat{{0, 800}};
    const double o = 400.0;
    for (const double d : {4.0, 4.75, 5.0, 5.25, 6.0}) {
        const bool close = d <= 5.0;
        BlueFrame above(dipAfterBand);
        EXPECT_EQ(above.choose(o + d), close ? o + d : o) << "alternative " << d << " above";
        BlueFrame below(flat);
        EXPECT_EQ(below.choose(o - d), close ? o : o - d) << "alternative " << d << " below";
    }
    // Far below with flat blue: the alternative, although smaller.
    BlueFrame farBelow(flat);
    EXPECT_EQ(farBelow.choose(360.0), 360.0);
}

// Far apart, the band candidate wins only when the blue falls across it by more than 150 beyond
// its fall across the alternative at 440. Blue plateaus hold each of the four means: columns
// 385..391 and 401..406 around the band candidate, 425..431 and 441..446 around the alternative.
TEST(FloatTopRule, BandCandidateNeedsABlueFallOver150BeyondTheAlternatives)
{
    QuietDebug quiet;
    struct Case {
        double beforeBand, afterBand, beforeAlt, afterAlt;
    };
    const Case cases[] = {
        {1300, 1149, 1000, 1000}, {1300, 1150, 1000, 1000}, {1300, 1151, 1000, 1000},
        {1400, 1000, 1200, 951},  {1400, 1000, 1200, 950},  {1400, 1000, 1200, 949},
    };
    for (const Case& c : cases) {
        BlueFrame frame({{0, c.beforeBand}, {396, c.afterBand}, {416, c.beforeAlt}, {436, c.afterAlt}});
        const double excess = (c.beforeBand - c.afterBand) - (c.beforeAlt - c.afterAlt);
        EXPECT_EQ(frame.choose(440.0), excess > 150.0 ? 400.0 : 440.0) << "excess " << excess;
    }
}
