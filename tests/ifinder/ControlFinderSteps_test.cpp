// The control band finders fail only when no 10-row chunk holds their step: the control/LM finder
// looks for a rise of the red + green scan, the platelet/control finder for a fall.
#include "RodAnalysis.h"

#include "ifinder/BoxOInterfaces.h"
#include "ifinder/Image.h"
#include "ifinder/interfaces/ControlLm.h"
#include "ifinder/interfaces/PltControl.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <numeric>
#include <vector>

namespace {

constexpr short ROWS = 40;
constexpr short COLUMNS = 80;
constexpr short WINDOW_START = 20;
constexpr short WINDOW_END = 60;

// A grey frame whose columns climb (or fall) 20 a column: a linear ramp demosaics exactly.
std::unique_ptr<Img::Image> ramp(bool rising)
{
    std::vector<std::vector<short>> buffer(COLUMNS, std::vector<short>(ROWS));
    for (int c = 0; c < COLUMNS; ++c)
        buffer[size_t(c)].assign(ROWS, short(rising ? 1000 + 20 * c : 3000 - 20 * c));
    auto image = std::make_unique<Img::Image>();
    image->put_image(buffer, 0);
    return image;
}

// A grey frame whose column values `value(chunk, column)` follow the 10-row chunk of the row.
std::unique_ptr<Img::Image> byChunk(const std::function<short(int, int)>& value)
{
    std::vector<std::vector<short>> buffer(COLUMNS, std::vector<short>(ROWS));
    for (int c = 0; c < COLUMNS; ++c)
        for (int r = 0; r < ROWS; ++r)
            buffer[size_t(c)][size_t(r)] = value(std::max(0, (r - 5) / 10), c);
    auto image = std::make_unique<Img::Image>();
    image->put_image(buffer, 0);
    return image;
}

// Tube rows 0 to `height` around its middle: chunks from row 5, every 10 rows (3 for 40 rows).
void placeTube(BoxOInterfaces& interfaces, double height = 40.0)
{
    interfaces.tubeTop.set(0.0);
    interfaces.tubeBottom.set(height);
    interfaces.buffyCenterRow.set(height / 2);
}

template <class Finder>
bool search(Img::Image& image, BoxOInterfaces& interfaces)
{
    Finder finder(image, interfaces);
    finder.setWindow(WINDOW_START, WINDOW_END);
    // The control finders read nothing of the analysis.
    const bool found = finder.findInterface(nullptr);
    EXPECT_EQ(finder.chunkPositions.size(), 3u);
    for (const double position : finder.chunkPositions)
        EXPECT_EQ(position >= 0.0, found);
    return found;
}

}  // namespace

TEST(ControlFinderSteps, EachFinderFailsWithoutItsStepInAnyChunk)
{
    QuietDebug quiet;
    for (const bool rising : {true, false}) {
        SCOPED_TRACE(rising ? "rising" : "falling");
        auto image = ramp(rising);
        BoxOInterfaces interfaces;
        placeTube(interfaces);
        EXPECT_EQ(search<ControlLm>(*image, interfaces), rising);
        EXPECT_EQ(interfaces.controlLm.valid(), rising);
        EXPECT_EQ(search<PltControl>(*image, interfaces), !rising);
        EXPECT_EQ(interfaces.pltControl.valid(), !rising);
    }
}

// Chunk positions spread over at most 6 columns, or whose neighbours differ by at most 4, stay as
// they are; others are cleaned of outliers beyond one standard deviation (here the last).
TEST(ControlFinderSteps, ControlLmCleansOnlyPositionsThatAreNotContinuous)
{
    QuietDebug quiet;
    struct Case {
        const char* name;
        std::vector<int> offsets;  // of each chunk's rise from the first's
        std::vector<int> kept;
    };
    const Case cases[] = {
        {"steps of 4", {0, 0, 4, 8}, {0, 0, 4, 8}},
        {"a step of 5", {0, 0, 4, 9}, {0, 0, 4}},
        {"a spread of 6", {0, 0, 0, 6}, {0, 0, 0, 6}},
        {"a spread of 7", {0, 0, 0, 7}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each chunk rises 1000 → 2000 over 4 columns from column 30 + its offset, most of it
        // across the middle pair.
        auto image = byChunk([&](int chunk, int column) {
            static const short rise[] = {0, 100, 800, 900, 1000};
            const int from = 30 + c.offsets[size_t(std::min(chunk, 3))];
            return short(1000 + rise[std::clamp(column - from, 0, 4)]);
        });
        BoxOInterfaces interfaces;
        placeTube(interfaces, 50.0);  // chunks at rows 5, 15, 25 and 35
        ControlLm finder(*image, interfaces);
        finder.setWindow(WINDOW_START, WINDOW_END);
        ASSERT_TRUE(finder.findInterface(nullptr));
        ASSERT_EQ(finder.chunkPositions.size(), 4u);
        const double first = finder.chunkPositions[0];
        for (size_t i = 0; i < 4; ++i)
            ASSERT_EQ(finder.chunkPositions[i] - first, c.offsets[i]) << "chunk " << i;
        const double mean = std::accumulate(c.kept.begin(), c.kept.end(), 0.0) / double(c.kept.size());
        EXPECT_DOUBLE_EQ(interfaces.controlLm.get(), first + mean);
    }
}

// The control/LM rise is searched between the last column at the chunk's minimum and its first
// maximum: a steeper climb back to the same maximum after a dip lies beyond the search.
TEST(ControlFinderSteps, ControlLmStopsAtTheFirstMaximum)
{
    QuietDebug quiet;
    // 1000 to column 29, a climb of 100 a column to 1500 at 34, a dip to 1100 from 40 and a
    // jump back to 1500 at 46.
    auto image = byChunk([](int, int column) {
        if (column < 40)
            return short(1000 + 100 * std::clamp(column - 29, 0, 5));
        return short(column < 46 ? 1100 : 1500);
    });
    BoxOInterfaces interfaces;
    placeTube(interfaces);
    ControlLm finder(*image, interfaces);
    finder.setWindow(WINDOW_START, WINDOW_END);
    ASSERT_TRUE(finder.findInterface(nullptr));
    for (const double position : finder.chunkPositions) {
        EXPECT_GE(position, 29);
        EXPECT_LT(position, 34) << "on the first climb";
    }
}
