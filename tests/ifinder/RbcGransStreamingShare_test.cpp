// The red cell/granulocyte finder raises "streaming granulocytes" only when more than half of its
// 5-row chunks stream: a rendered tube whose first chunks have red cells as pale as granulocytes.
#include "BuffyTubes.h"

#include "cbc/OxelError.h"
#include "images/SpunTubeParams.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace BuffyTubes;

namespace {

// Rows below `streamingEnd` show red cells nearly the granulocytes' colour; the rows from it on a
// typical tube.
class PartlyStreamingTube : public Scene {
public:
    PartlyStreamingTube(const SpunTubeParams& params, int streamingEnd) : normal(params), streamingEnd(streamingEnd)
    {
        SpunTubeParams pale = params;
        pale.redCellsOnFloat =
            Rgb{params.granulocyte.r * 0.95, params.granulocyte.g * 0.95, params.granulocyte.b * 0.95};
        streaming = SpunTubeScene(pale);
    }
    Rgb colourAt(int row, int col) const override
    {
        return row < streamingEnd ? streaming.colourAt(row, col) : normal.colourAt(row, col);
    }
    SceneTruth truth() const override { return normal.truth(); }

private:
    SpunTubeScene normal;
    SpunTubeScene streaming;
    int streamingEnd;
};

}  // namespace

TEST(RbcGransStreamingShare, ExactlyHalfStreamingIsNotStreaming)
{
    const SpunTubeParams params = SpunTubeParams::typical();
    const SceneTruth truth = SpunTubeScene(params).truth();
    // The chunks start at the integer part of the centre row less the bands' half-height.
    const double top = truth.rows.value(QStringLiteral("tubeTop"));
    const double bottom = truth.rows.value(QStringLiteral("tubeBottom"));
    const double centre = truth.rows.value(QStringLiteral("centerRow"));
    const int half = int(std::trunc(((bottom - top) - 10.0) * 0.5));
    const int firstRow = int(std::trunc(centre - half));
    int chunks = 0;
    for (int row = firstRow; row + 5 <= centre + half; row += 5)
        ++chunks;
    ASSERT_EQ(chunks % 2, 0) << "an even number of chunks lets exactly half of them stream";

    // The pale rows would move the window the tube check places: the mixed tubes keep the typical one.
    BuffyTube typical(SpunTubeScene(params), 0, 1);
    const short windowStart = typical.analysis->rbcGrans->windowStart;
    const short windowEnd = typical.analysis->rbcGrans->windowEnd;

    for (const int streamingChunks : {chunks / 2, chunks / 2 + 1}) {
        BuffyTube tube(PartlyStreamingTube(params, firstRow + 5 * streamingChunks), 0, 1);
        RbcGrans& finder = *tube.analysis->rbcGrans;
        finder.windowStart = windowStart;
        finder.windowEnd = windowEnd;
        finder.findInterface(tube.analysis.get());
        ASSERT_EQ(finder.chunkPositions.size(), size_t(chunks));
        ASSERT_EQ(finder.streamingChunks.size(), size_t(streamingChunks));
        const OxelError* error = tube.results.getError(OxelResultSet::errors(OxelResultSet::STREAMING_GRANS));
        EXPECT_EQ(error && error->active(), 2 * streamingChunks > chunks) << streamingChunks << " of " << chunks;
    }
}
