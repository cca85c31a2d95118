// The platelet/plasma finder's range check: cleaned positions spanning 32 columns are unreadable.
#include "LandmarkTube.h"
#include "RodAnalysis.h"

#include "ifinder/interfaces/PltPlasma.h"

#include <gtest/gtest.h>

#include <vector>

// Positions 8 columns apart (not continuous, and none an outlier) whose span is just under or
// exactly 32: error 43 from 32.0 on; the mean is written either way.
TEST(PltPlasmaSpanRule, CleanedSpanOf32RaisesI6Unreadable)
{
    QuietDebug quiet;
    struct Case {
        double last;
        bool unreadable;
    };
    for (const Case c : {Case{531.9, false}, Case{532.0, true}}) {
        LandmarkTube tube(SpunTubeParams::typical());
        tube.render();
        PltPlasma& finder = *tube.analysis->pltPlasma;
        std::vector<double> list{500, 508, 516, 524, c.last};
        finder.chunkPositions = list;
        const double mean = (500 + 508 + 516 + 524 + c.last) / 5;
        EXPECT_TRUE(finder.verifyInterface(tube.analysis.get(), list)) << c.last;
        ASSERT_EQ(list.size(), 5u) << "every position survives the cleaning";
        EXPECT_EQ(list.back() - list.front() >= 32.0, c.unreadable);
        EXPECT_EQ(tube.hasError(OxelResultSet::I6_UNREADABLE), c.unreadable) << c.last;
        EXPECT_DOUBLE_EQ(tube.interfaces.pltPlasma.get(), mean) << c.last;
    }
}
