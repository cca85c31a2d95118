// The second skew point's rows when the rod there is lower than 80 rows: cut off by the image's
// top, by its bottom, or neither.
#include "DebugCapture.h"
#include "MarkBarScene.h"
#include "RodAnalysis.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

class CalrodSkewBranches : public ::testing::Test {
protected:
    void SetUp() override { CalrodAnalyzerTestAccess::resetErrorRecord(); }
    void TearDown() override { CalrodAnalyzerTestAccess::resetErrorRecord(); }
    QuietDebug quiet;
};

struct Case {
    const char* name;
    int imageHeight;
    int top;
    int bottom;  // past the image: the bar runs off its bottom
    const char* branch;
    int expectedTop;
    int expectedBottom;
    short y1;
    short y2;
};

TEST_F(CalrodSkewBranches, ShortRodPairsTheEdgeThatIsInTheImage)
{
    // The pattern row is 40; the bar's rows at both points are the same.
    const Case cases[] = {
        // 110 rows: the bar from row 30 ends at the image's last row, 79 rows on: the bottom is
        // off the image (30 + 80 >= 110) and the first point's top is paired with this top.
        {"bottom edge off", 110, 30, 200, "Bottom edge off of screen", 30, 109, 30, 30},
        // From row 29 it is 80 rows high: the whole rod, centre (29 + 109) / 2 paired with itself.
        {"80 rows to the end", 110, 29, 200, "The cal rod is in the image", 29, 109, 69, 69},
        // A bar ending on row 80 counts as cut off at the top: the bottoms are paired.
        {"bottom at 80", 200, 3, 80, "Top edge off of screen", 3, 80, 80, 80},
        // Ending on row 81 and starting on row 4 it is cut off nowhere: the first point's centre,
        // 42.5, is paired with the pattern row.
        {"bottom at 81", 200, 4, 81, "I am SOOOOOOOO confused", 4, 81, 42, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CalrodAnalyzerTestAccess::resetErrorRecord();
        MarkBarScene scene;
        scene.edges = MarkBarScene::evenEdges(66, 55, 45);
        scene.height = c.imageHeight;
        scene.top = c.top;
        scene.bottom = c.bottom;
        RodAnalysis frame{scene};
        CalrodAnalyzer analyzer = frame.analyzer();
        DebugCapture debug;
        ASSERT_TRUE(analyzer.isACalRod());
        ASSERT_TRUE(analyzer.findSkew());
        const QRegularExpression line(QStringLiteral("^findSkew:\\d+:%1$").arg(QLatin1String(c.branch)));
        EXPECT_EQ(debug.messages().filter(line).size(), 1);

        EXPECT_EQ(frame.analysis->topEdge, c.expectedTop);
        EXPECT_EQ(frame.analysis->bottomEdge, c.expectedBottom);
        EXPECT_EQ(frame.analysis->y1, c.y1);
        EXPECT_EQ(frame.analysis->y2, c.y2);
    }
}

}  // namespace
