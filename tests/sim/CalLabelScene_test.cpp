// The calibration label scene: its files, truth and the rules the label analysis holds it to.
#include "images/CalLabelScene.h"
#include "images/SceneRenderer.h"

#include "ifinder/FullCal.h"
#include "ifinder/Image.h"
#include "ifinder/ImageEnvironment.h"
#include "ifinder/RawImage.h"

#include <QTemporaryDir>

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Qt messages are silenced for the whole suite and the default handler comes back afterwards. Each
// test gets its own temporary directory, and base() is the file stem that writeScene extends with
// suffixes such as .truth.json and .raw.
class CalLabelFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite() { qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {}); }
    static void TearDownTestSuite() { qInstallMessageHandler(nullptr); }
    QString base() const { return dir.path() + QStringLiteral("/label"); }
    QTemporaryDir dir;
};

// Bright runs of a level profile above the level analysis's 30 % threshold, as [first, end).
std::vector<std::pair<int, int>> brightRuns(const std::vector<double>& scan)
{
    // The threshold is taken from this scan's own range. With a low of 0 and a high of 4000 it is
    // 1200, and a value equal to it counts as bright.
    const auto [low, high] = std::minmax_element(scan.begin(), scan.end());
    const double threshold = *low + 0.3 * (*high - *low);
    std::vector<std::pair<int, int>> runs;
    int start = -1;
    for (int i = 0; i < int(scan.size()); ++i) {
        const bool bright = scan[size_t(i)] >= threshold;
        if (bright && start < 0)
            start = i;
        if (!bright && start >= 0) {
            runs.emplace_back(start, i);
            start = -1;
        }
    }
    // A run still bright at the last sample is closed at the scan's size, so [first, end) holds
    // for it too.
    if (start >= 0)
        runs.emplace_back(start, int(scan.size()));
    return runs;
}

TEST_F(CalLabelFiles, WrittenVerifiedAndItsTruthReadBack)
{
    const CalLabelScene scene;
    RenderOptions options;
    options.ppm = scene.ppm;
    options.noiseSigma = 10;
    ASSERT_EQ(SceneRenderer::writeScene(scene, options, base()), QStringList());
    SceneTruth truth;
    ASSERT_TRUE(SceneTruth::read(base() + QStringLiteral(".truth.json"), truth));
    EXPECT_EQ(truth.kind, QStringLiteral("calLabel"));
    EXPECT_EQ(truth.width, 836);
    EXPECT_EQ(truth.height, 400);
    EXPECT_EQ(truth.ppm, 44.0);
    // The widths arrive as comma-separated text in the truth's settings, one entry for each of the
    // three levels.
    EXPECT_EQ(truth.settings.value(QStringLiteral("label.level1.widths")), QStringLiteral("100,160,190,220,380,444"));
    EXPECT_EQ(truth.settings.value(QStringLiteral("label.level2.widths")), QStringLiteral("190,229,259,300,462,651"));
    EXPECT_EQ(truth.settings.value(QStringLiteral("label.level3.widths")), QStringLiteral("90,160,190,210,371,660"));
    EXPECT_EQ(truth.boundaries.value(QStringLiteral("level2.closure")), 801);
    EXPECT_EQ(truth.boundaries.value(QStringLiteral("level1.leftLine")), 36);
    EXPECT_EQ(truth.rows.value(QStringLiteral("level1.row")), 83);
    EXPECT_EQ(truth.rows.value(QStringLiteral("level3.row")), 316);
    EXPECT_EQ(truth.bands.size(), 6);
    EXPECT_EQ(truth.bands.at(2).row, 200);
    EXPECT_EQ(truth.values.value(QStringLiteral("tiltDegrees")), 0.0);
}

// The frame is rendered in memory, and the truth's first band is moved to row 20, above the card.
// verify checks the written raw file against the frame and this truth, so it must report at least
// one message.
TEST_F(CalLabelFiles, SelfCheckNoticesBandsAtTheWrongRow)
{
    const CalLabelScene scene;
    RenderOptions options;
    ASSERT_EQ(SceneRenderer::writeScene(scene, options, base()), QStringList());
    ImageEnvironment env;
    RawImage frame(short(scene.width), short(scene.height), 0, 0, env);
    SceneTruth truth = SceneRenderer::render(scene, options, frame);
    truth.bands[0].row = 20;  // above the card
    EXPECT_FALSE(SceneRenderer::verify(base() + QStringLiteral(".raw"), frame, truth).isEmpty());
}

// What the label analysis relies on, measured on the rendered standard label.
TEST(CalLabelScene, LevelsHoldTwoBandsAndTheirBorderLinesWhereTheAnalysisLooks)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    const CalLabelScene scene;
    ImageEnvironment env;
    RawImage frame(short(scene.width), short(scene.height), 0, 0, env);
    SceneRenderer::render(scene, RenderOptions(), frame);
    Img::Image image;
    ASSERT_EQ(image.put_image(&frame), 1);
    for (int l = 0; l < 3; ++l) {
        const auto& p = scene.levels[l].positions;
        // The scan covers every column, 0 to 835, along the level's row. Runs shorter than 60
        // columns are dropped so the narrow border lines do not count as bands. What remains must
        // be exactly [p0, p1) and [p4, p5).
        const std::vector<double> scan = FullCal::getCalScan(0, 835, image, scene.levelRow(l));
        std::vector<std::pair<int, int>> bands;
        for (const auto& run : brightRuns(scan))
            if (run.second - run.first >= 60)
                bands.push_back(run);
        EXPECT_EQ(bands, (std::vector<std::pair<int, int>>{{p[0], p[1]}, {p[4], p[5]}})) << l;

        // The right line stands more than 5 % of 4096 above the paper, at the level's distance
        // from 15 columns after the second band; the left line likewise before the first band.
        const double floor = scan[size_t(p[6] - 10)];
        // Line contrast is measured against the paper 10 columns before the right line.
        EXPECT_GT(scan[size_t(p[6])] - floor, 0.05 * 4096) << l;
        // At 44 pixels per mm, level 0's 1.143 mm is about 50 columns. The line must sit within 16
        // columns of that distance past p5 - 1 + 15.
        EXPECT_LT(std::abs(p[6] - (p[5] - 1 + 15) - CalLabelScene::rightLineMm(l) * 44.0), 16) << l;
        // The whole right line must fit inside the 836-column frame.
        EXPECT_LT(p[6] + scene.lineWidth, 836);
        const int left = CalLabelScene::leftLineColumn(p[0], 44.0);
        EXPECT_GT(scan[size_t(left)] - floor, 0.05 * 4096) << l;
        // The left line is measured back from 15 columns before the first band, by leftLineMm,
        // about 99.5 columns at 44 pixels per mm.
        EXPECT_LT(std::abs((p[0] - 15) - left - CalLabelScene::leftLineMm() * 44.0), 16) << l;
    }
    EXPECT_NEAR(CalLabelScene::leftLineMm(), 2.2606, 1e-6);
    EXPECT_NEAR(CalLabelScene::rightLineMm(0), 1.143, 1e-6);
    EXPECT_NEAR(CalLabelScene::rightLineMm(1), 3.9878, 1e-6);
    EXPECT_NEAR(CalLabelScene::rightLineMm(2), 6.2484, 1e-6);
}

TEST(CalLabelScene, EdgesRampOverTheirRowsAndOffsetsMoveTheWholeLabel)
{
    // With a 12-row ramp, row 18 is still background, row 32 is full paper, and row 25 lies
    // strictly between the two.
    CalLabelScene scene;
    scene.edgeRamp = 12;
    // Paper of level 1 at column 600: background above the ramp, card below it.
    EXPECT_EQ(scene.colourAt(18, 600).g, scene.background.g);
    EXPECT_EQ(scene.colourAt(32, 600).g, scene.paper.g);
    const double middle = scene.colourAt(25, 600).g;
    EXPECT_GT(middle, scene.background.g);
    EXPECT_LT(middle, scene.paper.g);

    // A copy moved 7 rows down and 4 columns left must show, at each shifted sample point, the
    // same green as the original.
    CalLabelScene moved = scene;
    moved.rowOffset = 7;
    moved.colOffset = -4;
    for (int row : {20, 83, 200, 316, 374})
        for (int col : {30, 150, 300, 555, 801})
            EXPECT_EQ(moved.colourAt(row + 7, col - 4).g, scene.colourAt(row, col).g) << row << "," << col;
    // The truth moves with the offsets too. labelTop 32 with rowOffset 7 puts the unmoved top at
    // row 25.
    EXPECT_EQ(moved.truth().boundaries.value(QStringLiteral("level2.meniscus")), 146);
    EXPECT_EQ(moved.truth().rows.value(QStringLiteral("labelTop")), 32);
}

TEST(CalLabelScene, TiltLowersTheRightSide)
{
    CalLabelScene scene;
    scene.tiltDegrees = 1.0;
    // Without a ramp the card's top edge is a sharp step, so the first brighter row marks it
    // exactly.
    scene.edgeRamp = 0;
    // The top edge lies 278 x tan(1 degree), about 5 rows, lower at column 556 than at 278.
    auto firstCardRow = [&](int col) {
        // Only the first 100 rows are searched. -1 means no card was found there.
        for (int row = 0; row < 100; ++row)
            if (scene.colourAt(row, col).g > scene.background.g)
                return row;
        return -1;
    };
    // 278 × tan(1°) is about 4.85 rows, and one row of rounding either way is allowed.
    EXPECT_NEAR(firstCardRow(556) - firstCardRow(278), 278 * std::tan(M_PI / 180), 1);
    EXPECT_EQ(scene.truth().values.value(QStringLiteral("tiltDegrees")), 1.0);
}

TEST(CalLabelScene, LevelsFromBandLengths)
{
    // Positions accumulate the lengths from the start column: 150, 250, 310, 340, 370, 531, then
    // 595 for the right line.
    const CalLabelScene::Level level = CalLabelScene::fromLengths(150, {100, 60, 30, 30, 161, 64});
    EXPECT_EQ(level.positions, (std::array<int, 7>{150, 250, 310, 340, 370, 531, 595}));
    // Level 0 with the band ending at 530 puts its right line at 594. Level 2's longer distance
    // puts it at 810 from 521.
    EXPECT_EQ(CalLabelScene::rightLineColumn(0, 530, 44.0), 594);
    EXPECT_EQ(CalLabelScene::rightLineColumn(2, 521, 44.0), 810);
}

}  // namespace
