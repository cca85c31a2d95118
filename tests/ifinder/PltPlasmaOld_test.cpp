// The platelet/plasma finder's earlier searches: the chunked steepest rise (findVosk), the per-row
// red/green limit (usingRows) and the sharpest downward bend of a scan (minSecondDerivative).
#include "BlankAnalysis.h"
#include "RodAnalysis.h"
#include "ScanTestImages.h"

#include "ifinder/interfaces/PltPlasma.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <stdexcept>
#include <vector>

namespace {

constexpr int ROWS = 100;
constexpr int COLUMNS = 120;
constexpr short WINDOW_START = 20;
constexpr short WINDOW_END = 100;

struct Pixel {
    short r, g, b;
};

// A frame whose pixel at (row, column) has colour(row, column): every site of a gr mosaic holds
// its own channel's value.
std::unique_ptr<Img::Image> colourFrame(const std::function<Pixel(int, int)>& colour)
{
    return ScanTestImages::fromMosaic(ROWS, COLUMNS, [&](int r, int c) -> short {
        const Pixel px = colour(r, c);
        if ((r % 2) == (c % 2))
            return px.g;
        return (r % 2) == 0 ? px.r : px.b;
    });
}

// The finder over the test window, its band rows centre ± half.
struct Finder {
    Finder(Img::Image& image, double centre, short half) : finder(image, blank.interfaces)
    {
        blank.interfaces.buffyCenterRow.set(centre);
        finder.windowStart = WINDOW_START;
        finder.windowEnd = WINDOW_END;
        finder.centerRowOffset = half;
    }
    QuietDebug quiet;
    BlankAnalysis blank;
    PltPlasma finder;
};

// Restores platsPlasmaLimit when the test ends.
struct LimitGuard {
    ~LimitGuard() { PltPlasma::platsPlasmaLimit = saved; }
    double saved = PltPlasma::platsPlasmaLimit;
};

}  // namespace

// ---- usingRows ----

TEST(PltPlasmaOld, UsingRowsTakesTheEdgeColumnWhereTheRatioMeetsTheLimit)
{
    LimitGuard guard;
    constexpr double NONE = -1.0;
    constexpr double HIGHEST = WINDOW_END - 1;   // the last column the search reads
    constexpr double LOWEST = WINDOW_START + 1;  // the first column with a lower neighbour
    struct Case {
        const char* name;
        Pixel colour;
        double limit;
        double towardHigher;  // direction flag true
        double towardLower;   // direction flag false
    };
    // Smoothing keeps a uniform row's values within 0.2 % (its weights sum to 0.999).
    const Case cases[] = {
        {"plasma-like, dim", {700, 800, 400}, 1.3, HIGHEST, NONE},
        {"ratio 1.25, red + green between the intensity limits", {950, 760, 400}, 1.3, HIGHEST, LOWEST},
        {"ratio 1.25, red + green below the minimum", {625, 500, 300}, 1.3, HIGHEST, NONE},
        {"ratio 1.4 over the limit", {980, 700, 400}, 1.3, NONE, LOWEST},
        {"ratio 1.4 under a raised limit", {980, 700, 400}, 1.6, HIGHEST, NONE},
        {"ratio 0.875, red + green over the maximum", {980, 1120, 400}, 1.3, NONE, NONE},
        {"ratio just over the limit less 0.1", {1205, 1000, 400}, 1.3, NONE, LOWEST},
        {"ratio just under the limit less 0.1", {1195, 1000, 400}, 1.3, NONE, NONE},
    };
    for (const Case& c : cases) {
        PltPlasma::platsPlasmaLimit = c.limit;
        auto image = colourFrame([&](int, int) { return c.colour; });
        for (const bool higher : {true, false}) {
            // Rows from the integer part of 20.5 - 10 up to, not including, that of 20.5 + 10.
            Finder f(*image, 20.5, 10);
            f.finder.setDirection(higher);
            const double expected = higher ? c.towardHigher : c.towardLower;
            EXPECT_EQ(f.finder.usingRows(), expected != NONE) << c.name << (higher ? " up" : " down");
            EXPECT_EQ(f.finder.chunkPositions, std::vector<double>(20, expected)) << c.name << (higher ? " up" : " down");
            EXPECT_EQ(f.finder.chunkRows, 1);
            if (expected != NONE) {
                EXPECT_EQ(f.finder.position, expected) << c.name;
                EXPECT_EQ(f.blank.interfaces.pltPlasma.get(), expected) << c.name;
            } else {
                EXPECT_FALSE(f.blank.interfaces.pltPlasma.valid()) << c.name;
            }
        }
    }
}

// ---- minSecondDerivative ----

TEST(PltPlasmaOld, MinSecondDerivativeFindsTheLowestSecondDifferenceBelow10000)
{
    struct Case {
        const char* name;
        std::vector<double> scan;
        double position;
        double expectedPosition;
        double expectedValue;
    };
    const Case cases[] = {
        // First differences 0, 5, 0; second 5, -5: the bend after index 1 is the lowest.
        {"lowest bend", {0, 0, 5, 5}, 4, 2, -5},
        {"first of equal bends", {0, 5, 0, 5, 0}, 5, 1, -10},
        // The differences reach the last whole index below the position: 3.0 stops at index 2,
        // 3.5 reads index 3.
        {"position 3.0 reads up to index 2", {0, 0, 0, -9}, 3.0, 1, 0},
        {"position 3.5 reads up to index 3", {0, 0, 0, -9}, 3.5, 2, -9},
        {"a bend just below 10000", {0, 0, 9999}, 3, 1, 9999},
        {"a bend of 10000 is none", {0, 0, 10000}, 3, -1, 0},
        {"one difference has no bend", {0, 0, 5, 5}, 2, -1, 0},
        {"position 1.0", {0, 0, 5, 5}, 1.0, -1, 0},
        {"a single entry", {7}, 4, -1, 0},
    };
    QuietDebug quiet;
    auto image = ScanTestImages::uniform(4, 4);
    BoxOInterfaces interfaces;
    PltPlasma finder(*image, interfaces);
    for (const Case& c : cases) {
        std::vector<double> scan = c.scan;
        double position = c.position;
        double value = 123.0;
        finder.minSecondDerivative(scan, position, value);
        EXPECT_EQ(position, c.expectedPosition) << c.name;
        EXPECT_EQ(value, c.expectedValue) << c.name;
    }
    // A position past the scan reads past its end.
    std::vector<double> scan{0, 0, 5};
    double position = 10, value = 0;
    EXPECT_THROW(finder.minSecondDerivative(scan, position, value), std::out_of_range);
}

// ---- findVosk ----

namespace {

// Eight chunks of 10 rows: centre 50 ± 40 gives the rows 10 to 89, the last chunk ending exactly
// at the limit.
constexpr double VOSK_CENTRE = 50;
constexpr short VOSK_HALF = 40;
constexpr int CHUNKS = 8;

// A grey frame whose chunk i (rows 10 + 10i to 19 + 10i) steps from 300 up to 900 at column
// edges[i]; rows outside the chunks take the nearest chunk's step.
std::unique_ptr<Img::Image> stepFrame(const std::vector<int>& edges)
{
    return colourFrame([&](int r, int c) -> Pixel {
        const int chunk = std::clamp((r - 10) / 10, 0, CHUNKS - 1);
        const short v = c < edges[size_t(chunk)] ? 300 : 900;
        return {v, v, v};
    });
}

struct Vosk {
    explicit Vosk(Img::Image& image, int tubeType = BoxOInterfaces::SYNTHETIC) : f(image, VOSK_CENTRE, VOSK_HALF)
    {
        f.blank.interfaces.tubeType = tubeType;
        found = f.finder.findVosk(&f.blank.analysis);
    }
    Finder f;
    bool found = false;
    bool unreadable() const { return f.blank.hasError(OxelResultSet::I6_UNREADABLE); }
};

}  // namespace

TEST(PltPlasmaOld, FindVoskTakesTheLargestRiseInsideTheThresholdRange)
{
    // Two slopes: 30 a column over columns 50 to 54, then 150 a column up to 58, so the scan
    // (about twice the grey level, 600 to 2040) rises faster and faster. The last value at most a
    // third of the way up is column 54's, the first at two thirds column 57's: of the rises from
    // 55 and from 56 the later is the larger.
    auto ramp = colourFrame([](int, int c) -> Pixel {
        const short v = short(c <= 50 ? 300 : c <= 54 ? 300 + 30 * (c - 50) : c <= 58 ? 420 + 150 * (c - 54) : 1020);
        return {v, v, v};
    });
    Vosk blood(*ramp, BoxOInterfaces::HUMAN_BLOOD);
    EXPECT_EQ(blood.f.finder.chunkPositions, std::vector<double>(CHUNKS, 56.0));
    EXPECT_TRUE(blood.found);
    EXPECT_EQ(blood.f.blank.interfaces.pltPlasma.get(), 56.0);

    // A rise that grows column by column (200 + 3n(n + 1) for n = c - 50, flat from n = 20): the
    // last value at most a third of the way up is n = 11's, the first at two thirds n = 17's. The
    // largest rise of the range is n = 16's, though the rise from n = 17 is larger still.
    auto convex = colourFrame([](int, int c) -> Pixel {
        const int n = std::clamp(c - 50, 0, 20);
        const short v = short(200 + 3 * n * (n + 1));
        return {v, v, v};
    });
    Vosk convexBlood(*convex, BoxOInterfaces::HUMAN_BLOOD);
    EXPECT_EQ(convexBlood.f.finder.chunkPositions, std::vector<double>(CHUNKS, 66.0));

    // A step at column 60: the demosaic dips column 59 to about 200 and lifts 60 to about 1100,
    // on the way from 600 to 1800. A blood tube's range starts after the dip and takes the rise
    // from 60; a synthetic control's takes every pair, the largest from 59.
    auto step = stepFrame(std::vector<int>(CHUNKS, 60));
    Vosk sharpBlood(*step, BoxOInterfaces::HUMAN_BLOOD);
    EXPECT_EQ(sharpBlood.f.finder.chunkPositions, std::vector<double>(CHUNKS, 60.0));
    Vosk synthetic(*step);
    EXPECT_EQ(synthetic.f.finder.chunkPositions, std::vector<double>(CHUNKS, 59.0));
    EXPECT_EQ(synthetic.f.finder.position, 59.0);
}

TEST(PltPlasmaOld, FindVoskCleansDiscontinuousChunksAndJudgesTheirSpan)
{
    struct Case {
        const char* name;
        std::vector<int> edges;
        double mean;
        bool unreadable;
    };
    const Case cases[] = {
        // A spread of 6 columns is continuous: all eight positions are averaged.
        {"spread of 6", {60, 60, 60, 60, 60, 60, 60, 66}, (7 * 59 + 65) / 8.0, false},
        // Steps of at most 4 are continuous whatever the spread.
        {"steps of 4", {60, 60, 60, 60, 60, 60, 64, 68}, (6 * 59 + 63 + 67) / 8.0, false},
        // Otherwise the positions beyond 1.6 standard deviations go.
        {"spread of 7", {60, 60, 60, 60, 60, 60, 60, 67}, 59, false},
        {"step of 5", {60, 60, 60, 60, 60, 60, 65, 70}, (6 * 59 + 64) / 7.0, false},
        // The chunks' span before the cleaning decides "I6 Unreadable".
        {"span of 31", {60, 60, 60, 60, 60, 60, 60, 91}, 59, false},
        {"span of 32", {60, 60, 60, 60, 60, 60, 60, 92}, 59, true},
    };
    for (const Case& c : cases) {
        auto image = stepFrame(c.edges);
        Vosk v(*image);
        std::vector<double> positions;
        for (const int e : c.edges)
            positions.push_back(e - 1);
        ASSERT_EQ(v.f.finder.chunkPositions, positions) << c.name;
        EXPECT_TRUE(v.found) << c.name;
        EXPECT_DOUBLE_EQ(v.f.finder.position, c.mean) << c.name;
        EXPECT_EQ(v.unreadable(), c.unreadable) << c.name;
    }
}
