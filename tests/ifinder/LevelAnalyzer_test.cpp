// One label level: its band boundaries, the comparison with the preset and its results.
#include "FullCalFixture.h"
#include "DebugCapture.h"

#include "cbc/OxelResultSet.h"
#include "ifinder/CalInterfaces.h"
#include "ifinder/LevelAnalyzer.h"

#include <array>
#include <cmath>
#include <initializer_list>
#include <vector>

namespace {

// A level profile of 836 columns: paper 1000, bands at 4000 over the given [first, end) runs,
// dark valleys (500) between the first two bands with a tent-shaped peak after `i3` up to `i4`,
// and a right border line of 6 columns at 1300 from `closure`.
std::vector<double> levelProfile(std::initializer_list<std::pair<int, int>> bands, int i3, int i4, int closure)
{
    std::vector<double> v(836, 1000.0);
    const auto first = *bands.begin();
    const auto second = *(bands.begin() + 1);
    for (int c = first.second; c < second.first; ++c)
        v[size_t(c)] = 500.0;
    for (int c = i3 + 1; c <= i4; ++c) {
        const double middle = (i3 + 1 + i4) / 2.0;
        v[size_t(c)] = 1100.0 + 300.0 * (1 - std::abs(c - middle) / ((i4 - i3) / 2.0));
    }
    for (const auto& [begin, end] : bands)
        for (int c = begin; c < end; ++c)
            v[size_t(c)] = 4000.0;
    for (int c = closure; c < closure + 6 && c < 836; ++c)
        v[size_t(c)] = 1300.0;
    return v;
}

void setPositions(CalInterfaces& record, const std::array<float, 7>& positions)
{
    for (int k = 0; k < 7; ++k)
        record.positions[k] = positions[size_t(k)];
}

class LevelAnalyzerTest : public FullCalFixture {
protected:
    // An analyzer of level 1 whose profile is `profile`, compared with the preset positions.
    bool run(std::vector<double> profile, const std::array<float, 7>& presetPositions)
    {
        setPositions(preset.level1Interfaces, presetPositions);
        LevelAnalyzer analyzer(&cal, FullCal::LEVEL1, 83, current.level1Interfaces, current.level1Results,
                               preset.level1Interfaces, cal.levelRanges1, 0xFF0000, 44.0);
        analyzer.scan = std::move(profile);
        return analyzer.analyze();
    }
    double result(OxelResultSet::param p) { return current.level1Results.getResult(p)->get(); }
    QList<float> measured() const { return current.level1Interfaces.positions; }

    static constexpr std::array<float, 7> NOMINAL = {150, 250, 310, 340, 370, 530, 594};
};

TEST_F(LevelAnalyzerTest, TwoBandsAPeakAndTheBorderLineGiveTheSevenBoundaries)
{
    EXPECT_TRUE(run(levelProfile({{150, 250}, {370, 530}}, 310, 340, 594), NOMINAL));
    EXPECT_EQ(measured(), (QList<float>{150, 250, 310, 340, 370, 530, 594}));
}

TEST_F(LevelAnalyzerTest, MatchingBandsGiveTheNominalValuesWithTheDerivedOnes)
{
    ASSERT_TRUE(run(levelProfile({{150, 250}, {370, 530}}, 310, 340, 594), NOMINAL));
    EXPECT_DOUBLE_EQ(result(OxelResultSet::HCT), 37.9);
    EXPECT_DOUBLE_EQ(result(OxelResultSet::HGB), 12.9);
    EXPECT_DOUBLE_EQ(result(OxelResultSet::GRANS), 2.7);
    EXPECT_DOUBLE_EQ(result(OxelResultSet::LYMPHS), 3.0);
    EXPECT_DOUBLE_EQ(result(OxelResultSet::PLT), 100);
    EXPECT_NEAR(result(OxelResultSet::MCHC), 34.037, 1e-3);
    EXPECT_DOUBLE_EQ(result(OxelResultSet::WBC), 5.7);
    EXPECT_NEAR(result(OxelResultSet::PGRANS), 47.368, 1e-3);
    EXPECT_NEAR(result(OxelResultSet::PLYMPHS), 52.632, 1e-3);
    ASSERT_NE(current.level1Results.getError(OxelResultSet::CBC_RANGE_FORCE_TRUE), nullptr);
    EXPECT_TRUE(current.level1Results.getErrors().contains(
        current.level1Results.getError(OxelResultSet::CBC_RANGE_FORCE_TRUE)));
}

TEST_F(LevelAnalyzerTest, FlanksCrossAtSamplesExactlyOnTheirLevelsAndThePeakKeepsOffTheBands)
{
    // Valleys 500 and a flat peak of 1500 from 312 to 339: both flank levels are 850, met exactly
    // at 311 and 340.
    std::vector<double> exact = levelProfile({{150, 250}, {370, 530}}, 310, 340, 594);
    for (int c = 250; c < 370; ++c)
        exact[size_t(c)] = c == 311 || c == 340 ? 850.0 : c > 311 && c < 340 ? 1500.0 : 500.0;
    ASSERT_TRUE(run(exact, NOMINAL));
    EXPECT_EQ(measured(), (QList<float>{150, 250, 310, 340, 370, 530, 594}));

    // A sample 5 columns before the second band, brighter than the peak but still dark, is no
    // peak: the flanks stay where they are. (Taken for the peak, it would leave no falling flank
    // after it, and I4 would keep the record's -1.)
    setPositions(current.level1Interfaces, {-1, -1, -1, -1, -1, -1, -1});
    std::vector<double> nearBand = levelProfile({{150, 250}, {370, 530}}, 310, 340, 594);
    nearBand[365] = 1540.0;
    ASSERT_TRUE(run(nearBand, NOMINAL));
    EXPECT_EQ(measured(), (QList<float>{150, 250, 310, 340, 370, 530, 594}));
}

TEST_F(LevelAnalyzerTest, LongerBandsGiveTheHighValuesAndAFarBandNoResults)
{
    // Every band 3 columns longer than the preset's.
    const std::array<float, 7> shorterPreset = {150, 247, 304, 331, 358, 515, 576};
    ASSERT_TRUE(run(levelProfile({{150, 250}, {370, 530}}, 310, 340, 594), shorterPreset));
    EXPECT_DOUBLE_EQ(result(OxelResultSet::HCT), 38.9);
    EXPECT_DOUBLE_EQ(result(OxelResultSet::PLT), 110);

    const std::array<float, 7> farPreset = {150, 240, 300, 330, 360, 520, 584};
    EXPECT_FALSE(run(levelProfile({{150, 250}, {370, 530}}, 310, 340, 594), farPreset));
    for (auto p : {OxelResultSet::HCT, OxelResultSet::HGB, OxelResultSet::MCHC, OxelResultSet::PLT, OxelResultSet::WBC,
                   OxelResultSet::GRANS, OxelResultSet::LYMPHS, OxelResultSet::PGRANS, OxelResultSet::PLYMPHS})
        EXPECT_DOUBLE_EQ(result(p), -1) << p;
    // The positions found stay in the record.
    EXPECT_EQ(measured()[0], 150);
}

TEST_F(LevelAnalyzerTest, RunsShorterThanSixtyOrStillOpenAtTheEndAreNoBands)
{
    // 59 columns: one band only, the level fails and nothing is written.
    EXPECT_FALSE(run(levelProfile({{150, 209}, {370, 530}}, 310, 340, 594), NOMINAL));
    EXPECT_EQ(measured(), QList<float>(7, -1.0f));
    EXPECT_DOUBLE_EQ(result(OxelResultSet::HCT), -1);
    // A band that reaches the second-to-last column is never closed.
    EXPECT_FALSE(run(levelProfile({{150, 250}, {700, 836}}, 310, 340, 900), NOMINAL));
    EXPECT_EQ(measured(), QList<float>(7, -1.0f));
}

TEST_F(LevelAnalyzerTest, SlotsKeepTheSecondAndThirdOfRunsOfFallingLength)
{
    // Runs of 100, 80 and 70 columns: the second and the third make the bands.
    std::vector<double> profile = levelProfile({{50, 150}, {200, 280}}, 230, 240, 900);
    for (int c = 400; c < 470; ++c)
        profile[size_t(c)] = 4000.0;
    run(profile, NOMINAL);
    EXPECT_EQ(measured()[0], 200);
    EXPECT_EQ(measured()[1], 280);
    EXPECT_EQ(measured()[4], 400);
    EXPECT_EQ(measured()[5], 470);
}

TEST_F(LevelAnalyzerTest, BandsWithNoColumnBetweenThemForAPeakRaiseARangeError)
{
    EXPECT_THROW(run(levelProfile({{150, 250}, {258, 530}}, 252, 253, 594), NOMINAL), std::out_of_range);
}

TEST_F(LevelAnalyzerTest, AGapNeverDarkerThan4096HasNoValleyAndRaisesARangeError)
{
    // Paper 2600 and bands 7800 put the threshold at 4160: a gap of 4096 with a peak of 4150 is
    // dark, yet no sample in it is below 4096.
    std::vector<double> bright(836, 2600.0);
    for (int c = 150; c < 250; ++c)
        bright[size_t(c)] = 7800.0;
    for (int c = 250; c < 370; ++c)
        bright[size_t(c)] = c == 320 ? 4150.0 : 4096.0;
    for (int c = 370; c < 530; ++c)
        bright[size_t(c)] = 7800.0;
    EXPECT_THROW(run(bright, NOMINAL), std::out_of_range);
}

TEST_F(LevelAnalyzerTest, SimilarityCodesFromTheSixBandLengths)
{
    const std::array<float, 6> base = {100, 30, 30, 40, 160, 64};
    const struct {
        std::array<float, 6> delta;
        unsigned code;
    } cases[] = {
        {{0, 0, 0, 2, 2, 2}, 2},          // three equal, three longer
        {{0, 1, -2, -2, 2, 2}, 2},        // two of each
        {{0, 2, 2, -2, -2, -2}, 1},       // one equal, two longer, three shorter
        {{0, 2, 2, 2, -2, -2}, 3},        // one equal, three longer, two shorter
        {{2, 2, 2, -2, -2, -2}, 3},       // as many longer as shorter, more than equal
        {{0, 0, 2, 2, 2, -2}, 3},         // one longer than equal
        {{0, -3.5, 0, 5, 0, 0}, 0},       // the first far band decides
        {{0, 5, 0, -3.5, 0, 0}, 4},
        {{3, 3, 3, 3, 3, 3}, 3},          // exactly 3 is near, not far
        {{-3, -3, -3, -3, -3, -3}, 1},
        {{1, -1, 1, -1, 1, -1}, 2},       // exactly 1 is equal
    };
    for (const auto& c : cases) {
        CalInterfaces measuredRecord;
        CalInterfaces presetRecord;
        measuredRecord.positions[0] = presetRecord.positions[0] = 150;
        for (int k = 0; k < 6; ++k) {
            presetRecord.positions[k + 1] = presetRecord.positions[k] + base[size_t(k)];
            measuredRecord.positions[k + 1] = measuredRecord.positions[k] + base[size_t(k)] + c.delta[size_t(k)];
        }
        EXPECT_EQ(LevelAnalyzer::areSimilarEnough(measuredRecord, presetRecord), c.code)
            << c.delta[0] << "," << c.delta[1] << "," << c.delta[2] << "," << c.delta[3];
    }
}

TEST(LevelAnalyzerEdge, GuessMovesToTheSteepestStepNearItShiftedTowardTheSteeperSide)
{
    // Slopes 1, 1 before the step at 20 and 3, 3 after it: 20 + 2 x 3 / 4 - 1.
    std::vector<double> rising(40, 0.0);
    const double steps[] = {1, 1, 10, 3, 3};
    for (int i = 0; i < 40; ++i)
        for (int k = 0; k < 5; ++k)
            if (i > 18 + k)
                rising[size_t(i)] += steps[k];
    EXPECT_DOUBLE_EQ(LevelAnalyzer::guessToAccurate(25.0, rising, true, false), 20.5);
    // 7 columns away is the window's edge; from 8 away the steepest step in reach is the next
    // one, at 21 (slopes 5.5 before, 1.5 after), or the foot at 18 (0 before, 5.5 after).
    EXPECT_DOUBLE_EQ(LevelAnalyzer::guessToAccurate(27.0, rising, true, false), 20.5);
    EXPECT_DOUBLE_EQ(LevelAnalyzer::guessToAccurate(28.0, rising, true, false), 21.0 + 3.0 / 7.0 - 1.0);
    EXPECT_DOUBLE_EQ(LevelAnalyzer::guessToAccurate(13.0, rising, true, false), 20.5);
    EXPECT_DOUBLE_EQ(LevelAnalyzer::guessToAccurate(12.0, rising, true, false), 19.0);
    // No falling step, and no guess.
    EXPECT_EQ(LevelAnalyzer::guessToAccurate(25.0, rising, false, false), 25.0);
    EXPECT_EQ(LevelAnalyzer::guessToAccurate(-1.0, rising, true, false), -1.0);

    // The same edge falling. Logged, the shift is 0.25 ln(1000 |s|): for falling slopes (sum
    // below 0) s = 2 x 3 / 4 - 1 = 0.5, added.
    std::vector<double> falling(rising.size());
    for (size_t i = 0; i < rising.size(); ++i)
        falling[i] = -rising[i];
    EXPECT_DOUBLE_EQ(LevelAnalyzer::guessToAccurate(25.0, falling, false, false), 20.5);
    DebugCapture debug;
    EXPECT_DOUBLE_EQ(LevelAnalyzer::guessToAccurate(25.0, falling, false, true), 20.0 + 0.25 * std::log(500.0));
    EXPECT_TRUE(debug.has(QStringLiteral(" ... adding ")));
    // Rising slopes take the share before: s = 2 x 1 / 4 - 1 = -0.5, taken away.
    EXPECT_DOUBLE_EQ(LevelAnalyzer::guessToAccurate(25.0, rising, true, true), 20.0 - 0.25 * std::log(500.0));
    EXPECT_TRUE(debug.has(QStringLiteral(" ... subtracting ")));
}

TEST(LevelAnalyzerEdge, GuessesNearTheEndsSearchToTheProfilesEdgeAndNeedTwoStepsAround)
{
    // A step at 2 of a 20-column profile: slopes 2, 2 before and 2, 2 after give no shift. A
    // guess of 9 searches from column 0; one of 10 from 3, whose step has slopes 6 and 2.
    std::vector<double> nearStart = {0, 2, 4, 14, 16, 18, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20};
    EXPECT_DOUBLE_EQ(LevelAnalyzer::guessToAccurate(9.0, nearStart, true, false), 2.0);
    // Logged, equal slopes give s = 0: no shift either.
    EXPECT_DOUBLE_EQ(LevelAnalyzer::guessToAccurate(9.0, nearStart, true, true), 2.0);
    EXPECT_DOUBLE_EQ(LevelAnalyzer::guessToAccurate(10.0, nearStart, true, false), 2.5);
    // A steep step at 1 is in reach of a guess of 9, but has only one step before it; a guess
    // of 9.5 searches from 2, where steps of 1 follow steps of 0 and 10.
    std::vector<double> earlyStep = {0, 0};
    for (int v = 10; earlyStep.size() < 20; ++v)
        earlyStep.push_back(v);
    EXPECT_THROW(LevelAnalyzer::guessToAccurate(9.0, earlyStep, true, false), std::out_of_range);
    EXPECT_DOUBLE_EQ(LevelAnalyzer::guessToAccurate(9.5, earlyStep, true, false), 2.0 + 2.0 / 6.0 - 1.0);
    // Guesses 9 from the end search to the last step, which has no steps after it.
    std::vector<double> atEnd(20, 0.0);
    atEnd[19] = 10.0;
    EXPECT_THROW(LevelAnalyzer::guessToAccurate(9.0, atEnd, true, false), std::out_of_range);
    EXPECT_EQ(LevelAnalyzer::guessToAccurate(8.0, atEnd, true, false), 8.0);
    // Guesses far outside the profile find no step.
    EXPECT_EQ(LevelAnalyzer::guessToAccurate(1e12, atEnd, true, false), 1e12);
    EXPECT_EQ(LevelAnalyzer::guessToAccurate(-1e12, atEnd, true, false), -1e12);
    // Slopes that cancel leave the step's own column.
    std::vector<double> cancelling = {0, 0, 0, 5, 0, 5, 15, 10, 15, 15, 15, 15};
    EXPECT_EQ(LevelAnalyzer::guessToAccurate(5.0, cancelling, true, false), 5.0);
}

TEST_F(LevelAnalyzerTest, ScanExtremesAreTruncatedWholeNumbers)
{
    std::vector<double> values = {5.9, -2.7, 10.99, 3.0};
    short out = 99;
    ASSERT_TRUE(LevelAnalyzer::getScanMin(values, &out, false));
    EXPECT_EQ(out, -2);
    ASSERT_TRUE(LevelAnalyzer::getScanMin(values, &out, true));
    EXPECT_EQ(out, 10);
    std::vector<double> empty;
    EXPECT_FALSE(LevelAnalyzer::getScanMin(empty, &out, true));
    EXPECT_EQ(out, 10);
}

}  // namespace
