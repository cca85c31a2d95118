// The label analysis's shared profile tools: strip profile, spike removal, versions, level rows.
#include "FullCalFixture.h"
#include "ScanTestImages.h"

#include "DebugCapture.h"

#include <vector>

namespace {

using FullCalProfiles = FullCalFixture;

// Each sample sums red plus green over rows row - 8 to row + 8 for one column, from first to last
// inclusive, and divides by 17 even when fewer rows exist.
TEST_F(FullCalProfiles, StripProfileMeansRedPlusGreenOverSeventeenRowsAndCutsAtTheImage)
{
    auto image = ScanTestImages::varied(400, 40);
    auto expected = [&](int col, int firstRow, int lastRow) {
        double sum = 0;
        for (int r = firstRow; r <= lastRow; ++r)
            sum += image->getImagePoint(Img::RED, short(r), short(col)) + image->getImagePoint(Img::GREEN, short(r), short(col));
        return sum / 17.0;
    };
    // Columns 3 to 7 give 5 samples, each made from rows 92 to 108.
    const std::vector<double> middle = FullCal::getCalScan(3, 7, *image, 100);
    ASSERT_EQ(middle.size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_DOUBLE_EQ(middle[i], expected(3 + i, 92, 108));

    // Near the bottom only rows 387 to 399 exist, still divided by 17.
    const std::vector<double> bottom = FullCal::getCalScan(0, 1, *image, 395);
    // At row 395 only rows 387 to 399 of the 400-row image exist, yet the sum is still divided by
    // 17.
    ASSERT_EQ(bottom.size(), 2u);
    EXPECT_DOUBLE_EQ(bottom[1], expected(1, 387, 399));

    // Columns past the image end the profile.
    EXPECT_EQ(FullCal::getCalScan(35, 100, *image, 100).size(), 5u);
    // A first column past the last column gives an empty profile.
    EXPECT_TRUE(FullCal::getCalScan(10, 5, *image, 100).empty());
    EXPECT_EQ(FullCal::getCalScan(0, 9, *image, 5), std::vector<double>(10, 0.0));
}

// A two-sample spike is flattened back to its surroundings and the call reports true. A second
// pass finds nothing and reports false.
TEST_F(FullCalProfiles, TwoSampleSpikeIsReplacedByItsSurroundingsOnce)
{
    std::vector<double> profile(100, 100.0);
    profile[50] = profile[51] = 200.0;
    EXPECT_TRUE(FullCal::removeInappropriateIntensitySpikes(profile));
    EXPECT_EQ(profile, std::vector<double>(100, 100.0));
    EXPECT_FALSE(FullCal::removeInappropriateIntensitySpikes(profile));
}

// Single-sample bumps, steady rises and falls, and a spike in a 16-sample profile are all left
// unchanged, and each call reports false.
TEST_F(FullCalProfiles, EdgesSingleSamplesAndShortProfilesAreLeftAlone)
{
    std::vector<double> single(100, 100.0);
    single[50] = 200.0;
    std::vector<double> rising(100);
    for (int i = 0; i < 100; ++i)
        rising[i] = 10.0 * i;
    std::vector<double> falling(rising.rbegin(), rising.rend());
    std::vector<double> shortProfile(16, 100.0);
    shortProfile[8] = shortProfile[9] = 300.0;
    for (std::vector<double>* profile : {&single, &rising, &falling, &shortProfile}) {
        const std::vector<double> before = *profile;
        EXPECT_FALSE(FullCal::removeInappropriateIntensitySpikes(*profile));
        EXPECT_EQ(*profile, before);
    }
    // An empty profile throws std::out_of_range instead of reporting false.
    std::vector<double> empty;
    EXPECT_THROW(FullCal::removeInappropriateIntensitySpikes(empty), std::out_of_range);
}

TEST_F(FullCalProfiles, ReplacedPositionsAreLoggedUnderTheirHeader)
{
    std::vector<double> profile(100, 100.0);
    profile[50] = profile[51] = 200.0;
    DebugCapture capture;
    FullCal::removeInappropriateIntensitySpikes(profile);
    // The log lists four positions, 49 to 52: one on each side of the two spike samples.
    EXPECT_EQ(consoleTexts(capture.messages()), (QStringList{"Inappropriate Spike Pixels:", "49", "50", "51", "52"}));
}

TEST_F(FullCalProfiles, VersionsOfTheLabelAndLevelAnalyses)
{
    EXPECT_EQ(FullCal::getVersions(), (QStringList{"fc.00.05.20140910", "lv.00.02.20140724"}));
}

TEST_F(FullCalProfiles, ConstructionValues)
{
    // The level rows 83, 200 and 316 are fixed at construction. The label borders start at -1.
    EXPECT_EQ(cal.levelRow1, 83);
    EXPECT_EQ(cal.levelRow2, 200);
    EXPECT_EQ(cal.levelRow3, 316);
    EXPECT_EQ(cal.labelTop, -1);
    EXPECT_EQ(cal.labelRight, -1);
    EXPECT_DOUBLE_EQ(cal.levelRanges1.hct[1], 37.9);
    EXPECT_DOUBLE_EQ(cal.levelRanges2.mchc[2], 36.5);
    EXPECT_DOUBLE_EQ(cal.levelRanges1.mchc[2], 36.6);
    EXPECT_DOUBLE_EQ(cal.levelRanges3.plt[0], 615);
    // Both accessors return references into the Cal record passed in, chosen by level, not copies.
    EXPECT_EQ(&FullCal::levelInterfaces(current, FullCal::LEVEL3), &current.level3Interfaces);
    EXPECT_EQ(&FullCal::levelResults(preset, FullCal::LEVEL2), &preset.level2Results);
}

}  // namespace
