// The lymph-mono/platelet finder's band window: a drop of the scaled, smoothed E profile counts when
// its integer part is below −130, and moves the lymph-mono search one column on.
#include "ifinder/BoxOInterfaces.h"
#include "ifinder/Image.h"
#include "ifinder/interfaces/LmPlt.h"
#include "ifinder/interfaces/StepSearch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST(LmPltDropLimit, DropOfOneHundredThirtyDoesNotCount)
{
    constexpr short start = 5, end = 55, row = 10, rows = 30, columns = 70;
    constexpr double top = 6000.0;
    // A grey ramp falling `slope` a column from 6000 at the window start: every profile falls
    // steadily, and E, scaled to a peak of 10000, falls slope × 10000 / 6000 a column.
    struct Case {
        short slope;
        int dropPart;  // integer part of the first scaled, smoothed step
        bool counts;
    };
    const Case cases[] = {{78, -130, false}, {79, -131, true}};
    for (const Case& c : cases) {
        std::vector<std::vector<short>> buffer(columns, std::vector<short>(rows));
        for (int col = 0; col < columns; ++col)
            for (short& pixel : buffer[size_t(col)])
                pixel = short(top - c.slope * (col - start));
        Img::Image image;
        ASSERT_EQ(image.put_image(buffer, 0), 1);

        std::vector<double> e = Interface::getExpRowScan(start, end, image, row, LmPlt::DEFAULT_LP_CHUNK_SIZE);
        StepSearch::scaleToPeakAndSmooth(e);
        ASSERT_EQ(int(std::trunc(e[1] - e[0])), c.dropPart) << c.slope;
        // Blue-over-red and the red-green scan fall too: each search takes the first column it may.
        const std::vector<double> b = Interface::getBuffyRowScan(start, end, image, row, LmPlt::DEFAULT_LP_CHUNK_SIZE);
        const std::vector<double> r = Interface::getRowScan(start, end, image, row, LmPlt::DEFAULT_LP_CHUNK_SIZE);
        for (size_t k = 1; k < b.size(); ++k) {
            ASSERT_LT(b[k], b[k - 1]) << c.slope;
            ASSERT_LT(r[k], r[k - 1]) << c.slope;
        }

        BoxOInterfaces interfaces;
        LmPlt finder(image, interfaces);
        finder.setInPG(0, 20, 40);
        ASSERT_TRUE(finder.findRowStartEnd(row, start, end)) << c.slope;
        // The platelet peak is index 1 either way. A drop at 1 starts the lymph-mono search at 2,
        // none at 1; the granulocyte peak is the column after the lymph-mono peak.
        EXPECT_EQ(finder.windowStart, start + 1) << c.slope;
        EXPECT_EQ(finder.windowEnd, start + (c.counts ? 3 : 2)) << c.slope;
    }
}
