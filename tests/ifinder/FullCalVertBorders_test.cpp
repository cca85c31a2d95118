// The label's border lines beside its bands, and the label size integrity tests.
#include "DebugCapture.h"
#include "FullCalFixture.h"

#include <vector>

namespace {

using FullCalVertBorders = FullCalFixture;

// A horizontal profile of 836 columns: floor 1000, a band [bandFirst, bandEnd) at 3000 and a
// line of 6 columns at 1300 (7.3 % of 4096 above the floor) starting at `line`.
std::vector<double> labelRow(int bandFirst, int bandEnd, int lineFirst, int lineLast, double lineValue = 1300)
{
    // The line is written after the band, so where the two overlap the line value wins; a lineLast
    // below lineFirst, as in (0, -1), writes no line at all.
    std::vector<double> v(836, 1000.0);
    for (int c = bandFirst; c < bandEnd; ++c)
        v[size_t(c)] = 3000.0;
    for (int c = lineFirst; c <= lineLast; ++c)
        v[size_t(c)] = lineValue;
    return v;
}

TEST_F(FullCalVertBorders, WindowHalfWidthsFollowTheScale)
{
    const struct {
        double ppm;
        short expected;
    } cases[] = {{44.75, 16}, {43.0, 15}, {47.5, 17}, {44.0, 16}};
    for (const auto& c : cases) {
        // Both outputs start at 0, so the checks show that calcVertBoarderWin writes each of them.
        short left = 0;
        short right = 0;
        FullCal::calcVertBoarderWin(0.157f, left, right, c.ppm);
        EXPECT_EQ(left, c.expected) << c.ppm;
        EXPECT_EQ(right, c.expected) << c.ppm;
    }
}

// At 44.75 px/mm the left line lies 101.16 +- 16 columns out from 15 columns before the band.
TEST_F(FullCalVertBorders, LeftLineCountsOnlyInsideItsWindow)
{
    cal.calPPM = 44.75;
    // q = 185 is the start point, 15 columns before the band's first column 200. The window 101.16
    // +- 16 spans 85.16 to 117.16, so k = 86 and k = 117 are its outermost whole columns, and 85
    // and 118 fall just outside and give -1.
    const int q = 200 - 15;
    const struct {
        int k;
        short expected;
    } cases[] = {{86, short(q - 86)}, {117, short(q - 117)}, {85, -1}, {118, -1}};
    for (const auto& c : cases) {
        // A one-column line k columns out from the start point.
        std::vector<double> scan = labelRow(200, 600, q - c.k, q - c.k);
        // The starting value 7 is neither a hit nor -1, so each expected result proves that
        // alignLeft overwrote it.
        short left = 7;
        cal.alignLeft(left, 2000, scan);
        EXPECT_EQ(left, c.expected) << c.k;
    }
}

TEST_F(FullCalVertBorders, LineMustStandMoreThanFivePercentAboveTheFloor)
{
    cal.calPPM = 44.0;
    // This puts the line at column 86, 99 columns out from the start point 185, which lies inside
    // the 44 px/mm window.
    const int line = 200 - 15 - 99;
    // 5 % of 4096 is 204.8, so this value is 1204.8. The line at exactly this height is rejected
    // and one unit more is accepted, which makes the threshold a strict "greater than".
    const double exactlyFive = 1000.0 + 0.05 * 4096;
    std::vector<double> atFive = labelRow(200, 600, line - 5, line, exactlyFive);
    std::vector<double> above = labelRow(200, 600, line - 5, line, exactlyFive + 1);
    short left = 0;
    cal.alignLeft(left, 2000, atFive);
    EXPECT_EQ(left, -1);
    cal.alignLeft(left, 2000, above);
    // The line covers columns 81 to 86, and the result is 86, its column nearest the start point.
    EXPECT_EQ(left, line);
}

TEST_F(FullCalVertBorders, RightLineOfEachLevelAtItsOwnDistance)
{
    cal.calPPM = 44.0;
    // Band [200, 500): its last column 499, the start point 514; distances 1.143, 3.9878 and
    // 6.2484 mm are 50.3, 175.5 and 274.9 columns.
    const struct {
        FullCal::levels level;
        int offset;
    } cases[] = {{FullCal::LEVEL1, 50}, {FullCal::LEVEL2, 175}, {FullCal::LEVEL3, 275}};
    for (const auto& c : cases) {
        std::vector<double> scan = labelRow(200, 500, 514 + c.offset, 519 + c.offset);
        short right = 0;
        cal.alignRight(c.level, right, 2000, scan);
        // The result is the line's first column, the one nearest the start point 514.
        EXPECT_EQ(right, 514 + c.offset) << c.level;
        // The other levels' distances miss it.
        for (const auto& other : cases) {
            if (other.level == c.level)
                continue;
            // The same right variable is reused here; a miss sets it to -1 rather than leaving the
            // earlier hit.
            cal.alignRight(other.level, right, 2000, scan);
            EXPECT_EQ(right, -1);
        }
    }
}

TEST_F(FullCalVertBorders, UnknownLevelSearchesRightNextToTheStartPoint)
{
    cal.calPPM = 44.0;
    std::vector<double> scan = labelRow(200, 500, 520, 525);
    DebugCapture capture;
    short right = 0;
    // Level 3 is out of range. It is logged, but the search still runs and finds the line six
    // columns past the start point 514.
    cal.alignRight(FullCal::levels(3), right, 2000, scan);
    EXPECT_EQ(right, 520);
    EXPECT_TRUE(consoleTexts(capture.messages()).contains(QStringLiteral("invalid level for the cal label: level = 3")));
}

TEST_F(FullCalVertBorders, BandNeedsFiftyTwoSamplesAndSpikesAreTriedOneByOne)
{
    cal.calPPM = 44.0;
    // A 51-sample run is a spike; an 8-column spike is reported once per column.
    std::vector<double> scan(836, 1000.0);
    // Three runs: 100..107 is 8 columns, 150..200 is 51 columns, and 400..451 is 52 columns. Only
    // the last one is long enough to be the band.
    for (int c = 100; c < 108; ++c)
        scan[size_t(c)] = 3000;
    for (int c = 150; c < 201; ++c)
        scan[size_t(c)] = 3000;
    for (int c = 400; c < 452; ++c)
        scan[size_t(c)] = 3000;
    // Equal to the critical value neither starts nor ends a band.
    scan[399] = 2000;
    scan[420] = 2000;
    // Column 286 is 99 columns out from the start point 385, which is 15 columns before the band
    // at 400.
    scan[size_t(400 - 15 - 99)] = 1300;
    DebugCapture capture;
    short left = 0;
    cal.alignLeft(left, 2000, scan);
    EXPECT_EQ(left, 400 - 15 - 99);
    const QStringList texts = consoleTexts(capture.messages());
    // Every column of each short run is reported as its own spike: 8 from the first run and 51
    // from the second.
    EXPECT_EQ(texts.count(QStringLiteral("FALSE ALARM - We found a spike(keep going)")), 8 + 51);
    EXPECT_EQ(texts.count(QStringLiteral("SUCCESS - In THE band")), 1);
}

TEST_F(FullCalVertBorders, BandTooCloseToTheEndGivesTheNegativeStartPoint)
{
    cal.calPPM = 44.0;
    std::vector<double> forward = labelRow(10, 400, 0, -1);
    std::vector<double> backward = labelRow(400, 831, 0, -1);
    short position = 0;
    cal.alignLeft(position, 2000, forward);
    // 10 - 15 = -5: the start point falls before column 0, and that negative value is returned as
    // it stands.
    EXPECT_EQ(position, -5);
    cal.alignRight(FullCal::LEVEL2, position, 2000, backward);
    // The band's last column is 830, so the start point is 830 + 15 = 845, past the last index
    // 835. It comes back negated as -845.
    EXPECT_EQ(position, -845);
}

TEST_F(FullCalVertBorders, NoBandFailsWithTheSummary)
{
    cal.calPPM = 44.0;
    std::vector<double> flat(836, 1000.0);
    DebugCapture capture;
    short left = 0;
    cal.alignLeft(left, 2000, flat);
    EXPECT_EQ(left, -1);
    const QStringList texts = consoleTexts(capture.messages());
    EXPECT_TRUE(texts.contains(QStringLiteral("FAIL - We have no more data to look at!!)")));
    // Some captured message must contain a double quote character.
    EXPECT_TRUE(capture.has(QStringLiteral("\"")));
    bool summary = false;
    for (const QString& message : capture.messages())
        summary = summary || message.contains(QStringLiteral("vertLinePos = -1"));
    EXPECT_TRUE(summary);
}

TEST_F(FullCalVertBorders, IntegrityLimitsOfWidthAndHeights)
{
    const struct {
        int width;
        bool passes;
    } widths[] = {{736, false}, {737, true}, {797, true}, {798, false}};
    for (const auto& c : widths) {
        cal.labelLeft = 20;
        cal.labelRight = short(20 + c.width);
        EXPECT_EQ(cal.horizontalAlignmentIntegrityPasses(), c.passes) << c.width;
    }
    const struct {
        int height1, height2;
        bool passes;
    } heights[] = {{313, 313, false}, {314, 314, true}, {362, 362, true}, {363, 363, false}, {340, 345, true},
                   {340, 346, false}, {340, 313, false}, {340, 363, false}};
    for (const auto& c : heights) {
        cal.labelTop = 20;
        cal.labelBottom = short(20 + c.height1);
        cal.labelTop2 = 30;
        cal.labelBottom2 = short(30 + c.height2);
        EXPECT_EQ(cal.verticalAlignmentIntegrityPasses(), c.passes) << c.height1 << "/" << c.height2;
    }
}

TEST_F(FullCalVertBorders, FailingHeightTestNamesTheFirstLimitBroken)
{
    cal.labelTop = 0;
    cal.labelBottom = 400;
    cal.labelTop2 = 0;
    cal.labelBottom2 = 100;
    DebugCapture capture;
    EXPECT_FALSE(cal.verticalAlignmentIntegrityPasses());
    // Both heights break a limit, yet only the first check's condition text is logged, so checking
    // stops at the first failure.
    EXPECT_EQ(capture.messages(), QStringList{QStringLiteral("(labelBottom - labelTop) <= MAX_LABEL_HEIGHT")});
}

}  // namespace
