// The error check's operations the analysis does not call: float patches and signature,
// streaming granulocytes and dead cells beside the lymph-mono band.
#include "ErrorCheckLaidTube.h"

#include "ifinder/interfaces/GransLm.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST(ErrorCheckKept, FloatPatchesSitBetweenTheirBoundariesAndNarrowForShortRedCells)
{
    struct Case {
        double redCells;  // "Float Bottom" less "Rbc Grans" at 1000
        int width;
        int firstCol;  // (float bottom + 1000) / 2 less half the width, halved as a whole number
    };
    const Case cases[] = {
        {70.0, 70, 1000},  // 1035 - 35
        {69.0, 51, 1009},  // 0.75 x 69 = 51.75: 1034.5 - 25
        {55.0, 41, 1007},  // 41.25: 1027.5 - 20
        {53.0, 40, 1006},  // 39.75 is below 40: the narrow patch, 1026.5 - 20
    };
    for (const Case& c : cases) {
        LaidTube tube;
        tube.interfaces.rbcGrans.set(1000);
        tube.interfaces.floatBottom.set(1000 + c.redCells);
        tube.analysis->errorCheck->floatBottomPatch();
        const Patch* bottom = tube.analysis->getPatch(Patch::FLOAT_BOTTOM);
        ASSERT_NE(bottom, nullptr);
        EXPECT_EQ(bottom->getWidth(), c.width) << c.redCells;
        EXPECT_EQ(bottom->getFirstCol(), c.firstCol) << c.redCells;
        EXPECT_EQ(bottom->getFirstRow(), 65);  // buffy centre row 100 less 35
        EXPECT_EQ(bottom->getHeight(), 70);
    }

    LaidTube tube;
    tube.interfaces.centerRow.set(100.7);
    tube.interfaces.floatTop.set(300);
    tube.interfaces.pltPlasma.set(371);
    tube.analysis->errorCheck->floatTopPatch();
    const Patch* top = tube.analysis->getPatch(Patch::FLOAT_TOP);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->getFirstRow(), 65);
    EXPECT_EQ(top->getFirstCol(), 300);  // 335.5 - 35
    EXPECT_EQ(top->getWidth(), 70);
    EXPECT_EQ(top->getHeight(), 70);
}

TEST(ErrorCheckKept, FloatSignatureIsBadOutsideRedRatios063To35)
{
    struct Case {
        unsigned short plasma;
        unsigned short redCells;
        bool bad;
    };
    const Case cases[] = {{1400, 400, false}, {1401, 400, true}, {630, 1000, false}, {629, 1000, true}};
    for (const Case& c : cases) {
        // The float top patch covers columns 300 to 369, the float bottom patch 1000 to 1069.
        LaidTube tube({grey(298, 372, c.plasma), grey(998, 1072, c.redCells)});
        BoxOInterfaces& record = tube.interfaces;
        record.centerRow.set(100);
        record.floatTop.set(300);
        record.pltPlasma.set(370);
        record.rbcGrans.set(1000);
        record.floatBottom.set(1070);
        EXPECT_EQ(tube.analysis->errorCheck->floatSignatureIsBad(), c.bad) << c.plasma << " / " << c.redCells;
        EXPECT_TRUE(tube.debug.has(c.bad ? QStringLiteral("In error") : QStringLiteral("Not in error")));
    }
}

// The tube scan: `left` over the 16 columns up to 996, 0 at 996 and `right` from there to past
// the search's end: the ratio over (7, 14) at 996 ("Rbc Grans" 1000 less 4) is 7 left / 14 right,
// and every ratio past it is lower.
void layStreaming(FullAnalysis& a, double left, double right)
{
    a.scan.assign(LaidTube::WIDTH, 1.0);
    for (int i = 980; i < 996; ++i)
        a.scan[size_t(i)] = left;
    a.scan[996] = 0.0;
    for (int i = 997; i < 1100; ++i)
        a.scan[size_t(i)] = right;
    a.interfaces.rbcGrans.set(1000);
    a.interfaces.floatBottom.set(1100);
}

TEST(ErrorCheckKept, GransStreamWhenNoRatioReaches082AndAreCleanAbove1106)
{
    struct Case {
        double left;
        double right;
        bool secondValue;  // the search past the boundary ran
        bool streaming;
    };
    const Case cases[] = {
        {554, 250, false, false},  // 3878 / 3500 is above 1.106
        {553, 250, true, false},   // 1.106 exactly: searched, and no ratio past it is higher
        {41, 25, true, false},     // 0.82 exactly is the best
        {40, 25, true, true},      // 0.8
    };
    for (const Case& c : cases) {
        LaidTube tube;
        layStreaming(*tube.analysis, c.left, c.right);
        EXPECT_EQ(tube.analysis->errorCheck->areGransStreaming(), c.streaming) << c.left;
        EXPECT_EQ(tube.debug.has(QStringLiteral("+--- Streaming Value 2 = ")), c.secondValue) << c.left;
        EXPECT_EQ(tube.interfaces.rbcGrans.get(), 1000.0) << c.left;
    }

    LaidTube unfound;
    unfound.analysis->scan.assign(LaidTube::WIDTH, 1.0);
    EXPECT_FALSE(unfound.analysis->errorCheck->areGransStreaming());
    EXPECT_FALSE(unfound.debug.has(QStringLiteral("+--- Streaming Value 1")));
}

TEST(ErrorCheckKept, GransMoveToTheHighestRatioBeforeTheFloatBottomLess50)
{
    // Bright columns 1022 to 1029 on a flat scan: the ratio over (7, 14) peaks at 1030 (71 / 15);
    // before 1030 it is highest at 1029 (80 / 24). The boundary's own is 8 / 15.
    for (const auto& [floatBottom, moved] : {std::pair{1081.0, 1030.0}, std::pair{1080.0, 1029.0}}) {
        LaidTube tube;
        FullAnalysis& a = *tube.analysis;
        a.scan.assign(LaidTube::WIDTH, 1.0);
        for (int i = 1022; i < 1030; ++i)
            a.scan[size_t(i)] = 10.0;
        tube.interfaces.rbcGrans.set(1000);
        tube.interfaces.floatBottom.set(floatBottom);
        EXPECT_FALSE(a.errorCheck->areGransStreaming());
        EXPECT_EQ(tube.interfaces.rbcGrans.get(), moved) << floatBottom;
        EXPECT_TRUE(tube.debug.has(QStringLiteral("---*** ERROR CHECKER: UPDATING THE GRANS!!!")));
    }
}

TEST(ErrorCheckKept, DeadCellsMoveBottomOfLmsToTheFirstLowestRatioInItsWindow)
{
    // One bright column at 220 on a flat scan: the ratios over (3, 7) from 213 to 219 all hold it
    // in their sum ahead, 4 / 16, the lowest; the first of them wins.
    LaidTube tube;
    FullAnalysis& a = *tube.analysis;
    a.scan.assign(LaidTube::WIDTH, 1.0);
    a.scan[220] = 9.0;
    a.bottomOfLms->windowStart = 200;
    a.bottomOfLms->windowEnd = 240;
    tube.interfaces.bottomOfLms.set(230);
    EXPECT_FALSE(a.errorCheck->areDeadCellsOnGransLm());
    EXPECT_EQ(tube.interfaces.bottomOfLms.get(), 213.0);
    EXPECT_TRUE(tube.debug.has(QStringLiteral("minLoc  :  213")));
    // The window's first value may be its lowest.
    a.bottomOfLms->windowStart = 213;
    EXPECT_FALSE(a.errorCheck->areDeadCellsOnGransLm());
    EXPECT_EQ(tube.interfaces.bottomOfLms.get(), 213.0);
    // A dimmer column ahead (a ratio of 4 / 9 against the flat 1 / 2) still beats the window's
    // first ratio.
    a.scan[220] = 2.0;
    a.bottomOfLms->windowStart = 210;
    a.bottomOfLms->windowEnd = 216;
    EXPECT_FALSE(a.errorCheck->areDeadCellsOnGransLm());
    EXPECT_EQ(tube.interfaces.bottomOfLms.get(), 213.0);

    a.bottomOfLms->windowEnd = 200;
    EXPECT_THROW(a.errorCheck->areDeadCellsOnGransLm(), std::out_of_range);
}

TEST(ErrorCheckKept, DeadCellsWhenTheProfileEndsBrighterThanFourThirdsOfItsMinimum)
{
    // Grey 600 from the lymph-mono location 300; the granulocyte location 340 is as bright as the
    // given grey: the red + green profile ends at twice it, its minimum is 1200.
    for (const auto& [end, dead] : {std::pair{800, false}, std::pair{802, true}}) {
        LaidTube tube({grey(290, 339, 600), grey(339, 345, (unsigned short)end)});
        FullAnalysis& a = *tube.analysis;
        a.lmsLoc = 300;
        a.gransLoc = 340;
        EXPECT_EQ(a.errorCheck->deadCellsOnGransLm(), dead) << end;
        EXPECT_EQ(tube.debug.has(QStringLiteral("****** Dead Cells on RBC/Grans interface")), dead);
    }

    LaidTube tube;
    FullAnalysis& a = *tube.analysis;
    a.lmsLoc = 300;
    EXPECT_FALSE(a.errorCheck->deadCellsOnGransLm());
    a.gransLoc = 290;  // an empty profile
    EXPECT_THROW(a.errorCheck->deadCellsOnGransLm(), std::out_of_range);
}

}  // namespace
