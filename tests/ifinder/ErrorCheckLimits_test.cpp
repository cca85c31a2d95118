// The error check's rules at their limits, on hand-laid frames whose band colours are exact.
#include "ErrorCheckLaidTube.h"

#include "ifinder/interfaces/ControlLm.h"
#include "ifinder/interfaces/FloatTop.h"
#include "ifinder/interfaces/GransLm.h"
#include "ifinder/interfaces/LmPlt.h"
#include "ifinder/interfaces/PltControl.h"
#include "ifinder/interfaces/PltPlasma.h"
#include "ifinder/interfaces/RbcGrans.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Grey bands have red^2 / green equal to their value, so the critical value is
// (platelets + granulocytes - 2 x lymph-monos) / 2 of the greys laid.
double criticalValue(double platelets, double lymphMonos, double granulocytes)
{
    return (platelets + granulocytes - 2.0 * lymphMonos) * 0.5;
}

TEST(ErrorCheckLimits, HumanLymphMonoSignatureAt250AndMinus130AndABandOf8)
{
    struct Case {
        unsigned short lymphMonos;  // the platelets share their grey: they meet at "Lm Plt"
        unsigned short granulocytes;
        int bandLength;
        bool bad;
    };
    const Case cases[] = {
        {1000, 1500, 8, true},   // 250, a band of exactly 8
        {1000, 1500, 7, false},  // 250, one column short
        {1000, 1520, 8, false},  // 260
        {1260, 1000, 7, true},   // -130 rescues a short band
        {1240, 1000, 7, false},  // -120
        {1240, 1000, 8, true},   // -120, a long band
    };
    for (const Case& c : cases) {
        const int lmPlt = 340;
        const int bottomOfLms = lmPlt + c.bandLength;
        const int topOfGrans = bottomOfLms + 10;
        LaidTube tube({grey(296, bottomOfLms + 3, c.lymphMonos), grey(topOfGrans - 3, topOfGrans + 43, c.granulocytes)});
        FullAnalysis& a = *tube.analysis;
        LaidTube::place(*a.pltPlasma, 300);
        LaidTube::place(*a.lmPlt, lmPlt);
        LaidTube::place(*a.bottomOfLms, bottomOfLms);
        LaidTube::place(*a.topOfGrans, topOfGrans);
        LaidTube::place(*a.rbcGrans, topOfGrans + 40);
        const double critical = criticalValue(c.lymphMonos, c.lymphMonos, c.granulocytes);
        const std::string what = std::to_string(critical) + ", band " + std::to_string(c.bandLength);
        EXPECT_EQ(a.errorCheck->lmSignatureIsBad(), c.bad) << what;
        EXPECT_EQ(tube.debug.has(QStringLiteral("SE 44 Error Wexo, CriticalValue")), critical <= 250.0) << what;
    }
}

TEST(ErrorCheckLimits, PorcineSignatureTakesTheGranulocytesForThePlateletsAndMeasuresFromControlLm)
{
    struct Case {
        unsigned short lymphMonos;
        unsigned short granulocytes;
        int bandLength;  // "Bottom of Lms" less "Control Lm"
        bool bad;
    };
    // The platelets are far brighter: counted in place of the granulocytes they would clear both
    // bad signatures (375, and 120 with a short band).
    const Case cases[] = {
        {1000, 1250, 8, true},   // 250
        {1000, 1260, 8, false},  // 260
        {1000, 1250, 7, false},
        {1130, 1000, 7, true},   // -130
    };
    for (const Case& c : cases) {
        const int controlLm = 340;
        const int bottomOfLms = controlLm + c.bandLength;
        const int topOfGrans = bottomOfLms - 3;
        LaidTube tube({grey(296, 326, 1500), grey(336, topOfGrans + 1, c.lymphMonos),
                       grey(bottomOfLms - 1, bottomOfLms + 44, c.granulocytes)},
                      BoxOInterfaces::PORCINE);
        FullAnalysis& a = *tube.analysis;
        LaidTube::place(*a.pltPlasma, 300);
        LaidTube::place(*a.pltControl, 320);
        LaidTube::place(*a.controlLm, controlLm);
        LaidTube::place(*a.topOfGrans, topOfGrans);
        LaidTube::place(*a.bottomOfLms, bottomOfLms);
        LaidTube::place(*a.rbcGrans, bottomOfLms + 40);
        EXPECT_EQ(a.errorCheck->lmSignatureIsBad(), c.bad)
            << criticalValue(c.granulocytes, c.lymphMonos, c.granulocytes) << ", band " << c.bandLength;
    }
}

TEST(ErrorCheckLimits, SpeckleCorrectionMovesNothingWhenTheRatioMinimumIsTheMaximum)
{
    // A flat scan: every ratio over (3, 7) in the window is 4 / 8, first lowest and first highest
    // alike at its start.
    LaidTube tube;
    FullAnalysis& a = *tube.analysis;
    a.scan.assign(LaidTube::WIDTH, 1000.0);
    a.lmPlt->windowStart = 300;
    a.bottomOfLms->windowEnd = 340;
    tube.interfaces.topOfGrans.set(330);
    tube.interfaces.lmPlt.set(310);
    a.errorCheck->fixTopOfGrans = a.errorCheck->fixLmPlt = true;
    a.errorCheck->littleDorvuFix();
    EXPECT_EQ(tube.interfaces.topOfGrans.get(), 330.0);
    EXPECT_EQ(tube.interfaces.lmPlt.get(), 310.0);
    EXPECT_TRUE(tube.debug.has(QStringLiteral("LMs were speckled but minLoc < maxLoc")));
}

// The tube scan over the plasma beside the float: `junk` columns from "Float Top" + 12 to
// "Plt Plasma" - 12 as bright as the platelets at `platsLoc` (100), one at 52 just above the
// half-way level 50 and one exactly at it, which is not counted; bright columns just outside the
// range are not counted either. `junk` + 1 columns count.
void layJunk(FullAnalysis& a, int junk)
{
    const int i0 = 212;
    const int i1 = 288;
    a.interfaces.floatTop.set(i0 - 12);
    a.interfaces.pltPlasma.set(i1 + 12);
    a.platsLoc = 305;
    a.scan.assign(LaidTube::WIDTH, 0.0);
    a.scan[size_t(a.platsLoc)] = 100.0;
    a.scan[size_t(i0 - 1)] = a.scan[size_t(i1 + 1)] = 100.0;
    a.scan[size_t(i0)] = a.scan[size_t(i1)] = 100.0;
    for (int k = 0; k < junk - 2; ++k)
        a.scan[size_t(i0 + 10 + k)] = 100.0;
    a.scan[size_t(i0 + 5)] = 52.0;
    a.scan[size_t(i0 + 6)] = 50.0;
}

TEST(ErrorCheckLimits, JunkCountingExactlyThePlateletBandLengthIsJunk)
{
    struct Case {
        bool porcine;
        int plateletBand;  // "Lm Plt" (human) or "Plt Control" (porcine) less "Plt Plasma"
        bool junk;
    };
    // 20 columns count.
    const Case cases[] = {{false, 20, true}, {false, 21, false}, {true, 20, true}, {true, 21, false}};
    for (const Case& c : cases) {
        LaidTube tube({}, c.porcine ? BoxOInterfaces::PORCINE : BoxOInterfaces::HUMAN_BLOOD);
        FullAnalysis& a = *tube.analysis;
        layJunk(a, 19);
        const double top = a.interfaces.pltPlasma.get() + c.plateletBand;
        (c.porcine ? a.interfaces.pltControl : a.interfaces.lmPlt).set(top);
        EXPECT_EQ(a.errorCheck->isJunkOnTheFloat(), c.junk) << c.porcine << " " << c.plateletBand;
    }
}

// "Plt Plasma" at p with the scan 5 over the 14 columns before it, s at p and 13 over the 7
// after it: the ratio at the boundary is (70 + s) / (s + 91), 0.88 exactly for s = 84 (154 / 175).
// Past the float the ratios fall from 75 / 40 toward the boundary, lowest at p - 1.
void layDiffusion(FullAnalysis& a, double s)
{
    const int p = 500;
    a.interfaces.floatTop.set(300);
    a.interfaces.pltPlasma.set(p);
    a.scan.assign(LaidTube::WIDTH, 5.0);
    a.scan[size_t(p)] = s;
    for (int i = p + 1; i <= p + 7; ++i)
        a.scan[size_t(i)] = 13.0;
}

TEST(ErrorCheckLimits, DiffusionGateAtRatio088AndPlasmaRedOverGreenOf1)
{
    struct Case {
        double s;
        bool redderPlasma;  // grey plasma has red / green exactly 1
        bool diffused;
        double brightBefore = 5.0;  // the scan 15 columns before the boundary
    };
    const Case cases[] = {
        {84.0, true, false},    // 0.88
        {119.0, true, true},    // 0.9
        {49.0, true, false},    // 0.85
        {119.0, false, false},  // plasma red / green just below 1
        // A bright column 15 before the boundary is in the sum behind every ratio from it up to
        // the boundary: none of them falls below 0.9.
        {119.0, true, false, 1000.0},
    };
    for (const Case& c : cases) {
        const unsigned short red = c.redderPlasma ? 500 : 490;
        LaidTube tube({Columns{0, LaidTube::WIDTH, red, 500, 500}});
        FullAnalysis& a = *tube.analysis;
        layDiffusion(a, c.s);
        a.scan[500 - 15] = c.brightBefore;
        EXPECT_EQ(a.errorCheck->plateletDiffusionIsBad(), c.diffused) << c.s << " " << c.redderPlasma;
        EXPECT_EQ(tube.interfaces.pltPlasma.get(), c.diffused ? 499.0 : 500.0) << c.s << " " << c.redderPlasma;
    }
}

// Platelets on the float: blocks of red 1280, green 1024 and the given blue over the float's
// window [100, 100 + 2 x pairs), and grey 1024 over the plasma band from "Float Top" at 115 to
// "Plt Plasma" at 200 and over the platelet band above it: a colour level of red / green 1. The
// tube's rows 10 to 178 leave 79 block rows.
struct FloatCase {
    bool porcine;
    int pairs;
    unsigned short blue;
    int plateletBand;
    bool error;
    int blocks;
};

TEST(ErrorCheckLimits, PlateletsOnTheFloatAgainstTheBlueShareAndEachTubeTypesLimit)
{
    LaidTube unfound({}, BoxOInterfaces::PORCINE);
    EXPECT_FALSE(unfound.analysis->errorCheck->plateletsOnFloatTop());
    EXPECT_FALSE(unfound.debug.has(QStringLiteral("&*(vertEnd - vertStart")));

    const FloatCase cases[] = {
        {false, 4, 776, 20, false, 316},  // exactly the threshold 316
        {false, 5, 776, 20, true, 395},   // above 316 (a human band of 20 gives 252)
        {false, 5, 776, 30, true, 395},   // human limit 20 x 0.3 x 168 / 4 = 378
        {false, 5, 776, 32, false, 395},  // 403.2
        {true, 5, 776, 20, false, 395},   // porcine limit 20 x 168 / 4 = 840
        {true, 5, 776, 9, true, 395},     // 378
        {true, 5, 776, 10, false, 395},   // 420
        {true, 5, 768, 9, false, 0},      // blue exactly 0.75 of the platelets' 1024
    };
    for (const FloatCase& c : cases) {
        const int windowEnd = 100 + 2 * c.pairs;
        const int plateletTop = 200 + c.plateletBand;
        LaidTube tube({Columns{98, windowEnd + 2, 1280, 1024, c.blue}, grey(113, plateletTop + 2, 1024)},
                      c.porcine ? BoxOInterfaces::PORCINE : BoxOInterfaces::HUMAN_BLOOD);
        FullAnalysis& a = *tube.analysis;
        BoxOInterfaces& record = tube.interfaces;
        record.tubeTop.set(10);
        record.tubeBottom.set(178);
        LaidTube::place(*a.floatTop, 115);
        a.floatTop->windowStart = 100;
        a.floatTop->windowEnd = short(windowEnd);
        LaidTube::place(*a.pltPlasma, 200);
        record.pltPlasma.set(200);
        if (c.porcine) {
            LaidTube::place(*a.pltControl, plateletTop);
            record.pltControl.set(plateletTop);
        } else {
            LaidTube::place(*a.lmPlt, plateletTop);
            record.lmPlt.set(plateletTop);
        }
        const std::string what = std::to_string(c.porcine) + " " + std::to_string(c.pairs) + " " +
                                 std::to_string(c.blue) + " " + std::to_string(c.plateletBand);
        EXPECT_EQ(a.errorCheck->plateletsOnFloatTop(), c.error) << what;
        EXPECT_TRUE(tube.debug.has(QStringLiteral("badPlatsOnFloat:  %1").arg(c.blocks))) << what;
        // A porcine tube's boundary moves toward the plasma by 4 pixels a block over the tube's
        // 158 rows.
        const double moved = c.porcine ? 4.0 * c.blocks / 158.0 : 0.0;
        EXPECT_DOUBLE_EQ(record.pltPlasma.get(), 200.0 - moved) << what;
    }
}

}  // namespace
