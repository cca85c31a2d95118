// The landmark finders on tubes rendered to make them fail: their own errors and missing values.
#include "DebugCapture.h"
#include "LandmarkTube.h"
#include "RodAnalysis.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace {

// A tube placed from its layout and searched up to the float bottom, the closure's inputs set.
struct ClosureReady : LandmarkTube {
    explicit ClosureReady(const SpunTubeParams& p = SpunTubeParams::typical()) : LandmarkTube(p)
    {
    }
    void prepare()
    {
        render();
        placeFromLayout();
        findFloatTop();
        putBuffyCentre();
        findFloatBottom();
    }
};

}  // namespace

TEST(LandmarkFinderFailures, DefaultTubeLogsAndReport)
{
    DebugCapture debug;
    LandmarkTube tube(SpunTubeParams::typical());
    ASSERT_TRUE(tube.classify());
    ASSERT_TRUE(tube.findFloatTop());
    const double t = tube.interfaces.floatTop.get();
    // The float bottom window: one float length on, 20 columns of margin either side.
    EXPECT_EQ(tube.analysis->floatBottom->windowStart, int(t + 780));
    EXPECT_EQ(tube.analysis->floatBottom->windowEnd, int(t + 930));
    tube.findFillLines();
    ASSERT_TRUE(tube.findMeniscus());
    tube.putBuffyCentre();
    ASSERT_TRUE(tube.findFloatBottom());
    ASSERT_TRUE(tube.findClosure());
    for (const char* line : {"FloatTop::findInterface", "Float Bottom Search Range: ", "-- MENISCUS TUVO: DONE --",
                             "FloatBottom::findInterface", "Closure center row: ", "Failures : "})
        EXPECT_TRUE(debug.has(QLatin1String(line))) << line;
    EXPECT_FALSE(debug.messages().filter(QStringLiteral("-- MENISCUS TUVO: START --")).isEmpty());
    // Seven bands of ten rows for the float finders and the fill lines; two-row bands for the closure.
    EXPECT_EQ(tube.analysis->floatBottom->chunkPositions.size(), 7u);
    EXPECT_TRUE(tube.interfaces.fillLine1.list().startsWith(QLatin1String("10,")));
    EXPECT_EQ(tube.interfaces.fillLine1.list().count(QLatin1Char(',')), 7);
    EXPECT_TRUE(tube.interfaces.closure.list().startsWith(QLatin1String("2,")));
    const QStringList report = tube.analysis->meniscusReport.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(report.size(), 8);
    EXPECT_TRUE(report[0].startsWith(QLatin1String("threshold:           ")));
    EXPECT_EQ(report[2], QStringLiteral("threshold %:         0.6"));
    EXPECT_EQ(report[7], QStringLiteral("ppm:                 44.75"));
    ASSERT_NE(tube.analysis->getPatch(Patch::CLOSURE), nullptr);
}

TEST(LandmarkFinderFailures, ClosureDarkCapInABrightImageSetsError10AndStillReturnsTrue)
{
    QuietDebug quiet;
    ClosureReady tube;
    // The closure gives way to the rotor 30 columns on: darker than the packed cells before it.
    tube.scene.layers.append(
        SpunTubeScene::Layer{QStringLiteral("cap"), tube.params.rotor, tube.params.closure + 30, QStringLiteral("cap"), 2});
    tube.prepare();
    EXPECT_TRUE(tube.findClosure());
    EXPECT_TRUE(tube.hasError(OxelResultSet::NO_CLOSURE));
    EXPECT_TRUE(tube.interfaces.closure.valid());
}

TEST(LandmarkFinderFailures, ClosureDarkCapInADimImageSetsNoError)
{
    QuietDebug quiet;
    ClosureReady tube;
    tube.scene.layers.append(
        SpunTubeScene::Layer{QStringLiteral("cap"), tube.params.rotor, tube.params.closure + 30, QStringLiteral("cap"), 2});
    // A fixed gain that keeps the closure's green below 1400.
    tube.scene.exposure = 0.3;
    tube.prepare();
    EXPECT_TRUE(tube.findClosure());
    EXPECT_FALSE(tube.hasError(OxelResultSet::NO_CLOSURE));
}

TEST(LandmarkFinderFailures, ClosureSkewSetsError60AndTheClosureIsStillFound)
{
    QuietDebug quiet;
    ClosureReady tube;
    tube.prepare();
    // 20 rows over 890 columns: a slope of 0.0225.
    tube.interfaces.buffyCenterRow.set(tube.interfaces.centerRow.get() + 20);
    EXPECT_TRUE(tube.findClosure());
    EXPECT_TRUE(tube.hasError(OxelResultSet::SKEW_ERROR));
    EXPECT_NEAR(tube.interfaces.closure.get(), tube.params.closure - 0.5, 2.0);
}

TEST(LandmarkFinderFailures, ClosureWithoutBuffyCentreRowIsFalseWithoutError)
{
    QuietDebug quiet;
    ClosureReady tube;
    tube.prepare();
    tube.interfaces.buffyCenterRow.init();
    EXPECT_FALSE(tube.findClosure());
    EXPECT_FALSE(tube.hasError(OxelResultSet::NO_CLOSURE));
    EXPECT_FALSE(tube.interfaces.closure.valid());
}

TEST(LandmarkFinderFailures, FloatBottomWithoutARiseSetsError11)
{
    QuietDebug quiet;
    LandmarkTube tube(SpunTubeParams::typical());
    tube.render();
    tube.placeFromLayout();
    tube.putBuffyCentre();
    // Two columns at the float bottom: a scan too short to examine any pair.
    tube.analysis->floatBottom->setWindow(short(tube.params.floatBottom() - 1), short(tube.params.floatBottom()));
    EXPECT_FALSE(tube.findFloatBottom());
    EXPECT_TRUE(tube.hasError(OxelResultSet::NO_FLOAT_BOTTOM));
    EXPECT_FALSE(tube.interfaces.floatBottom.valid());
}

TEST(LandmarkFinderFailures, FloatTopWithoutAFallIsFalse)
{
    QuietDebug quiet;
    LandmarkTube tube(SpunTubeParams::typical());
    tube.render();
    tube.placeFromLayout();
    // The rise from the air into the plasma: nothing falls through the band level.
    tube.analysis->floatTop->setWindow(100, 300);
    EXPECT_FALSE(tube.findFloatTop());
    EXPECT_FALSE(tube.interfaces.floatTop.valid());
}

TEST(LandmarkFinderFailures, FloatTopBandsOutsideTheImageCountAsBandsWithoutACrossing)
{
    QuietDebug quiet;
    LandmarkTube tube(SpunTubeParams::typical());
    tube.render();
    tube.placeFromLayout();
    // Every band starts at row 215 or later.
    tube.interfaces.centerRow.set(250);
    EXPECT_FALSE(tube.findFloatTop());
    // Seven bands, each repeating the position 0.0 that no crossing replaced.
    const short start = tube.analysis->floatTop->windowStart;
    EXPECT_EQ(tube.analysis->floatTop->chunkPositions, std::vector<double>(7, double(start)));
    // A centre row below 35: the upper bands are empty, the alternative's rows leave the image.
    tube.interfaces.centerRow.set(20);
    EXPECT_THROW(tube.findFloatTop(), std::out_of_range);
}

TEST(LandmarkFinderFailures, FloatTopWindowOutsideTheImageIsARangeError)
{
    QuietDebug quiet;
    LandmarkTube tube(SpunTubeParams::typical());
    tube.render();
    tube.placeFromLayout();
    tube.analysis->floatTop->setWindow(2500, 2700);
    EXPECT_THROW(tube.findFloatTop(), std::out_of_range);
}

TEST(LandmarkFinderFailures, MeniscusWithoutFillLinesIsFalseAndUnwritten)
{
    QuietDebug quiet;
    LandmarkTube tube(SpunTubeParams::typical());
    tube.render();
    tube.placeFromLayout();
    EXPECT_FALSE(tube.findMeniscus());
    EXPECT_FALSE(tube.interfaces.meniscus.valid());
}

TEST(LandmarkFinderFailures, MeniscusOffTheImageIsStoredAsZeroAndFalse)
{
    QuietDebug quiet;
    SpunTubeParams p = SpunTubeParams::typical();
    // Plasma from before column 0: the first column is already past its threshold.
    p.meniscus = -50;
    LandmarkTube tube(p);
    tube.render();
    tube.placeFromLayout();
    tube.findFillLines();
    EXPECT_FALSE(tube.findMeniscus());
    EXPECT_TRUE(tube.interfaces.meniscus.valid());
    EXPECT_EQ(tube.interfaces.meniscus.get(), 0.0);
}

TEST(LandmarkFinderFailures, FillLineWithoutAStepIsFalseAndUnwritten)
{
    QuietDebug quiet;
    LandmarkTube tube(SpunTubeParams::typical());
    tube.render();
    tube.placeFromLayout();
    // Only the pair of the last two columns, which is never examined, spans the rise.
    const short rise = short(tube.params.fillLineEdge(2));
    tube.analysis->topRisingFillLine->setWindow(short(rise - 1), rise);
    EXPECT_FALSE(tube.analysis->topRisingFillLine->findInterface(tube.analysis.get()));
    EXPECT_FALSE(tube.interfaces.fillLine2.valid());
    // Every band records the window start - 1.
    const QString none = QString::number(rise - 2);
    EXPECT_EQ(tube.interfaces.fillLine2.list(), QStringLiteral("10") + QStringLiteral(",%1").arg(none).repeated(7));
}

TEST(LandmarkFinderFailures, TwoClosureSearchesAtOnceGiveTheirSerialResults)
{
    QuietDebug quiet;
    ClosureReady first(SpunTubeParams::draw(101));
    ClosureReady second(SpunTubeParams::draw(102));
    for (ClosureReady* tube : {&first, &second})
        tube->prepare();
    ClosureReady firstAlone(SpunTubeParams::draw(101));
    firstAlone.prepare();
    ASSERT_TRUE(firstAlone.findClosure());
    ClosureReady secondAlone(SpunTubeParams::draw(102));
    secondAlone.prepare();
    ASSERT_TRUE(secondAlone.findClosure());

    bool found[2] = {false, false};
    std::thread a([&] { found[0] = first.findClosure(); });
    std::thread b([&] { found[1] = second.findClosure(); });
    a.join();
    b.join();
    EXPECT_TRUE(found[0]);
    EXPECT_TRUE(found[1]);
    EXPECT_EQ(first.interfaces.closure.get(), firstAlone.interfaces.closure.get());
    EXPECT_EQ(second.interfaces.closure.get(), secondAlone.interfaces.closure.get());
}
