// The spun-tube verification's early outcomes and the second-chance non-plasma walk.
#include "SyntheticTubes.h"

#include "ifinder/Interface.h"
#include "ifinder/TubeCheck.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace SyntheticTubes;

namespace {

int lineIndex(const QStringList& lines, const QString& text)
{
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i].contains(text))
            return int(i);
    return -1;
}

TEST(SpunProfile, NoTubeOrNoContrastEndTheVerificationEarly)
{
    TubeLayout flat;
    flat.bands = {{0, {2300, 2700, 1200}}};
    const struct {
        const char* name;
        TubeLayout layout;
        double centreRow;  // -1: never set
        int state;
        const char* line;
    } cases[] = {
        {"centre row not found", SpunTube().layout(), -1, TubeCheck::NO_TUBE_PRESENT, "... centerline not Valid"},
        {"centre row 0 gives an empty profile", SpunTube().layout(), 0, TubeCheck::NO_TUBE_PRESENT,
         "... no tube present"},
        {"a flat tube lacks contrast", flat, 100, TubeCheck::IS_IT_LUMOGEN,
         "NOT ENOUGH INTENSITY DIFFERENCE, look for lumogen"},
        {"a spun tube passes", SpunTube().layout(), 100, TubeCheck::FILL_LINE_LOCALE, "START BUFFY SEARCH"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TubeAnalysis tube(c.layout);
        FullAnalysis& a = *tube.analysis;
        if (c.centreRow >= 0)
            a.interfaces.centerRow.set(c.centreRow);
        a.tubeCheck->state = TubeCheck::VERIFY_SPUN_TUBE_PROFILE;
        a.tubeCheck->verifySpunTubeProfile();
        EXPECT_EQ(a.tubeCheck->state, c.state);
        a.traceStream.flush();
        EXPECT_EQ(a.trace, QStringLiteral("VERIFY_SPUN_TUBE_PROFILE,"));
        const QStringList& lines = tube.debug.messages();
        const int verifying = lineIndex(lines, QStringLiteral("Found a centerline ....... verifying"));
        ASSERT_GE(verifying, 0);
        EXPECT_GT(lineIndex(lines, QLatin1String(c.line)), verifying);
    }
}

TEST(SpunProfile, TheProfileLevelIsScaledForTheBandWalks)
{
    // Level from the minimum (the air, 300 at the shade of the centre band) and the plasma's
    // maximum in the reference window, then 0.85 of it for the walks after the float top.
    TubeAnalysis tube(SpunTube().layout());
    FullAnalysis& a = *tube.analysis;
    a.interfaces.centerRow.set(100);
    a.tubeCheck->verifySpunTubeProfile();
    ASSERT_EQ(a.tubeCheck->state, TubeCheck::FILL_LINE_LOCALE);
    const double minimum = *std::min_element(a.rpgProfile.begin(), a.rpgProfile.end());
    const double reference = *std::max_element(a.rpgProfile.begin() + 700, a.rpgProfile.begin() + 830);
    EXPECT_DOUBLE_EQ(a.tubeCheck->profileLevel, 0.85 * (minimum + 0.4 * (reference - minimum)));
}

TEST(SpunProfile, SecondChanceWalksTheRedOverGreenScanFromTheGivenColumn)
{
    // Without a centre row the scan is taken around row 100, where the tube lies.
    TubeAnalysis tube(SpunTube().layout());
    FullAnalysis& a = *tube.analysis;
    TubeCheck& check = *a.tubeCheck;
    check.fillSearchStart = 1200;
    Interface finder(a.image, a.interfaces, false);
    int column = 1258;
    EXPECT_TRUE(check.profileLow2(&finder, column, 10));
    // The level lies between the float at the search start and the platelets, the brightest
    // columns of the 120 after it; the first ten platelet columns make the run.
    EXPECT_NEAR(column, 1289, 1);
    EXPECT_NEAR(finder.windowStart, 1260, 1);
    EXPECT_EQ(tube.debug.messages().filter(QStringLiteral("Search average: ")).size(), 1);
    EXPECT_FALSE(tube.debug.messages().filter(QStringLiteral("Testing failure at: 12")).isEmpty());
}

}  // namespace
