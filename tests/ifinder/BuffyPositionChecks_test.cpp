// The checks on the per-chunk positions of the red cell/granulocyte and platelet/plasma finders:
// positions spread over at most 10 columns, or moving at most 6 from one chunk to the next, are
// averaged as they are; others are cleaned of outliers and, when they still span too far (16 and
// 32 columns), mark the boundary unreadable while the mean is still written.
#include "RodAnalysis.h"

#include "BlankAnalysis.h"
#include "cbc/OxelError.h"
#include "cbc/OxelResultSet.h"
#include "ifinder/BoxOInterfaces.h"
#include "ifinder/FullAnalysis.h"
#include "ifinder/Image.h"
#include "ifinder/ImageEnvironment.h"
#include "ifinder/RawImage.h"
#include "ifinder/interfaces/PltPlasma.h"
#include "ifinder/interfaces/RbcGrans.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <vector>

namespace {

double mean(const std::vector<double>& values)
{
    return std::accumulate(values.begin(), values.end(), 0.0) / double(values.size());
}

struct Case {
    const char* name;
    std::vector<double> offsets;  // chunk positions relative to the first
    std::vector<double> kept;     // the positions averaged
    bool unreadable;
};

// Six 5-row chunks of a grey frame, each falling from granulocytes (2000) to red cells (1000):
// the red cell/granulocyte finder's chunk positions follow the drawn steps. The demosaic's blur
// puts the steepest pair of a sharp step on its first red cell column when that column is even
// and two columns before it when odd, so an odd position is drawn two columns on.
constexpr short RBC_ROWS = 40;
constexpr short RBC_COLUMNS = 140;
constexpr short RBC_WINDOW_START = 20;
constexpr short RBC_WINDOW_END = 120;
constexpr int RBC_FIRST_STEP = 50;

std::unique_ptr<Img::Image> steppedChunks(const std::vector<double>& offsets)
{
    std::vector<std::vector<short>> buffer(RBC_COLUMNS, std::vector<short>(RBC_ROWS, 2000));
    // Tube rows 0 to 40 around centre row 20: chunks start at rows 5, 10, … 30.
    for (int row = 0; row < RBC_ROWS; ++row) {
        const int chunk = std::clamp((row - 5) / 5, 0, int(offsets.size()) - 1);
        const int position = RBC_FIRST_STEP + int(offsets[size_t(chunk)]);
        for (int c = position + (position % 2 ? 2 : 0); c < RBC_COLUMNS; ++c)
            buffer[size_t(c)][size_t(row)] = 1000;
    }
    auto image = std::make_unique<Img::Image>();
    image->put_image(buffer, 0);
    return image;
}

}  // namespace

TEST(BuffyPositionChecks, RbcGransAveragesContinuousChunksAndFlagsAWideCleanSpan)
{
    QuietDebug quiet;
    const Case cases[] = {
        {"spread of 10", {0, 0, 0, 0, 0, 10}, {0, 0, 0, 0, 0, 10}, false},
        {"spread of 11: the far chunk is cleaned away", {0, 0, 0, 0, 0, 11}, {0, 0, 0, 0, 0}, false},
        {"steps of 6", {0, 6, 12, 18, 24, 30}, {0, 6, 12, 18, 24, 30}, false},
        {"steps of 7 span 35", {0, 7, 14, 21, 28, 35}, {0, 7, 14, 21, 28, 35}, true},
        {"cleaned span of 15", {0, 15, 0, 15, 0, 15}, {0, 15, 0, 15, 0, 15}, false},
        {"cleaned span of 16", {0, 16, 0, 16, 0, 16}, {0, 16, 0, 16, 0, 16}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BlankAnalysis sink;
        auto image = steppedChunks(c.offsets);
        BoxOInterfaces& interfaces = sink.interfaces;
        interfaces.tubeTop.set(0.0);
        interfaces.tubeBottom.set(40.0);
        interfaces.buffyCenterRow.set(20.0);
        RbcGrans finder(*image, interfaces);
        finder.windowStart = RBC_WINDOW_START;
        finder.windowEnd = RBC_WINDOW_END;
        EXPECT_TRUE(finder.findInterface(&sink.analysis));

        // Every chunk's step is strong enough to stand where it is.
        ASSERT_EQ(finder.chunkPositions.size(), c.offsets.size());
        const double first = RBC_FIRST_STEP;
        for (size_t i = 0; i < c.offsets.size(); ++i)
            ASSERT_EQ(finder.chunkPositions[i], first + c.offsets[i]) << "chunk " << i;
        EXPECT_TRUE(finder.streamingChunks.empty());

        EXPECT_EQ(sink.hasError(OxelResultSet::I3_UNREADABLE), c.unreadable);
        EXPECT_DOUBLE_EQ(interfaces.rbcGrans.get(), first + mean(c.kept));
    }
}

TEST(BuffyPositionChecks, PltPlasmaAveragesContinuousBandsAndFlagsAWideCleanSpan)
{
    QuietDebug quiet;
    const Case cases[] = {
        {"spread of 10", {0, 0, 0, 0, 0, 10}, {0, 0, 0, 0, 0, 10}, false},
        {"spread of 11: the far band is cleaned away", {0, 0, 0, 0, 0, 11}, {0, 0, 0, 0, 0}, false},
        {"steps of 6 span 36", {0, 6, 12, 18, 24, 30, 36}, {0, 6, 12, 18, 24, 30, 36}, false},
        {"a step of 7 in a span of 37", {0, 6, 12, 18, 24, 30, 37}, {0, 6, 12, 18, 24, 30, 37}, true},
        {"cleaned span of 31", {0, 31, 0, 31, 0, 31}, {0, 31, 0, 31, 0, 31}, false},
        {"cleaned span of 32", {0, 32, 0, 32, 0, 32}, {0, 32, 0, 32, 0, 32}, true},
    };
    const double first = 1300.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BlankAnalysis sink;
        PltPlasma finder(sink.analysis.image, sink.interfaces);
        std::vector<double> list;
        for (const double offset : c.offsets)
            list.push_back(first + offset);
        finder.chunkPositions = list;
        EXPECT_TRUE(finder.verifyInterface(&sink.analysis, list));
        EXPECT_EQ(list.size(), c.kept.size());
        EXPECT_EQ(sink.hasError(OxelResultSet::I6_UNREADABLE), c.unreadable);
        EXPECT_DOUBLE_EQ(sink.interfaces.pltPlasma.get(), first + mean(c.kept));
        EXPECT_DOUBLE_EQ(finder.position, first + mean(c.kept));
    }
}

// Bands without a position (−1) are left out of the spread: a -1 among positions 10 apart keeps
// them continuous. Without any position nothing is written and no error is raised.
TEST(BuffyPositionChecks, PltPlasmaBandsWithoutPositions)
{
    QuietDebug quiet;
    {
        BlankAnalysis sink;
        PltPlasma finder(sink.analysis.image, sink.interfaces);
        std::vector<double> list{1300, 1310, 1300, 1310};
        finder.chunkPositions = {1300, -1, 1310, -1, 1300, 1310};
        EXPECT_TRUE(finder.verifyInterface(&sink.analysis, list));
        EXPECT_FALSE(sink.hasError(OxelResultSet::I6_UNREADABLE));
        EXPECT_DOUBLE_EQ(sink.interfaces.pltPlasma.get(), 1305.0);
    }
    {
        BlankAnalysis sink;
        PltPlasma finder(sink.analysis.image, sink.interfaces);
        std::vector<double> list;
        finder.chunkPositions = {-1, -1, -1};
        EXPECT_FALSE(finder.verifyInterface(&sink.analysis, list));
        EXPECT_FALSE(sink.interfaces.pltPlasma.valid());
        EXPECT_FALSE(sink.hasError(OxelResultSet::I6_UNREADABLE));
    }
}

// The red cell/granulocyte finder needs one 5-row chunk between the buffy-coat centre row less and
// plus the bands' half-height, the integer part of (tube height − 10) / 2: a tube of 16 rows gives
// one, a tube of 15 none, and the finder then fails without an error of its own.
TEST(BuffyPositionChecks, RbcGransFailsWithoutAChunk)
{
    QuietDebug quiet;
    for (const double height : {15.0, 16.0}) {
        SCOPED_TRACE(height);
        BlankAnalysis sink;
        auto image = steppedChunks({0});
        BoxOInterfaces& interfaces = sink.interfaces;
        interfaces.tubeTop.set(10.0);
        interfaces.tubeBottom.set(10.0 + height);
        interfaces.buffyCenterRow.set(20.0);
        RbcGrans finder(*image, interfaces);
        finder.windowStart = RBC_WINDOW_START;
        finder.windowEnd = RBC_WINDOW_END;
        const bool chunk = height >= 16.0;
        EXPECT_EQ(finder.findInterface(&sink.analysis), chunk);
        EXPECT_EQ(finder.chunkPositions.size(), chunk ? 1u : 0u);
        EXPECT_EQ(interfaces.rbcGrans.valid(), chunk);
        EXPECT_FALSE(sink.hasError(OxelResultSet::I3_UNREADABLE));
        EXPECT_FALSE(sink.hasError(OxelResultSet::STREAMING_GRANS));
    }
}

// A one-column window leaves a chunk scan of one value and no falling pair to search: the step
// index is −1, so the streaming test starts one column before the window, where the
// granulocytes (8 columns) still outshine the red cells (11 columns) by more than 1.2.
TEST(BuffyPositionChecks, RbcGransOneColumnWindowStartsBeforeIt)
{
    QuietDebug quiet;
    BlankAnalysis sink;
    auto image = steppedChunks({0});
    BoxOInterfaces& interfaces = sink.interfaces;
    interfaces.tubeTop.set(10.0);
    interfaces.tubeBottom.set(26.0);
    interfaces.buffyCenterRow.set(20.0);
    RbcGrans finder(*image, interfaces);
    finder.windowStart = RBC_FIRST_STEP;
    finder.windowEnd = RBC_FIRST_STEP;
    ASSERT_TRUE(finder.findInterface(&sink.analysis));
    EXPECT_EQ(finder.chunkPositions, std::vector<double>{RBC_FIRST_STEP - 1.0});
}
