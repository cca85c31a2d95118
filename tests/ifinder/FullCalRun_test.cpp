// The label analysis run on rendered calibration labels.
#include "DebugCapture.h"
#include "FullCalFixture.h"

#include "images/CalLabelScene.h"
#include "images/SceneRenderer.h"

#include "cbc/OxelResultSet.h"
#include "ifinder/LevelAnalyzer.h"

#include "PoolTask.h"

#include <cmath>
#include <memory>
#include <random>

namespace {

// The seven boundary names, in the order of each level's positions, build the scene truth keys
// such as "level2.lmPlt".
const char* const NAMES[7] = {"meniscus", "pltPlasma", "lmPlt", "gransLm", "rbcGrans", "floatBottom", "closure"};

// A frame of the scene, kept alive for the analysis.
class RenderedLabel {
public:
    // env is declared before frame, so it exists when frame takes it. Rendering at 44 ppm matches
    // the scale the label analysis is built with.
    explicit RenderedLabel(const Scene& scene, double noise = 0, quint32 seed = 1)
        : frame(short(scene.width), short(scene.height), 0, 0, env)
    {
        RenderOptions options;
        options.noiseSigma = noise;
        options.seed = seed;
        options.ppm = 44.0;
        truth = SceneRenderer::render(scene, options, frame);
    }
    ImageEnvironment env{44.0};
    RawImage frame;
    SceneTruth truth;
};

// A preset record with the positions of the untilted label.
void presetFrom(const CalLabelScene& scene, Cal& preset)
{
    // The preset comes from an untilted copy of the scene, so a tilted label is compared against
    // its level positions. A key missing from the truth gives QMap/QHash's default value.
    CalLabelScene untilted = scene;
    untilted.tiltDegrees = 0;
    const SceneTruth truth = untilted.truth();
    for (int l = 0; l < 3; ++l)
        for (int k = 0; k < 7; ++k)
            FullCal::levelInterfaces(preset, FullCal::levels(l)).positions[k] =
                float(truth.boundaries.value(QStringLiteral("level%1.%2").arg(l + 1).arg(QLatin1String(NAMES[k]))));
}

// A uniform grey frame: no label at all.
class BlankScene : public Scene {
public:
    // A blank image the same size as the label images, with no truth entries.
    BlankScene()
    {
        width = CalLabelScene::IMAGE_WIDTH;
        height = CalLabelScene::IMAGE_HEIGHT;
    }
    Rgb colourAt(int, int) const override { return Rgb{800, 800, 800}; }
    SceneTruth truth() const override { return SceneTruth(); }
};

// The standard label in an image whose first columns are black, as where the window reaches past
// the lit part of the sensor.
class BlackEdgeLabel : public CalLabelScene {
public:
    static constexpr int BLACK_COLUMNS = 8;
    Rgb colourAt(int row, int col) const override
    {
        // Columns 0 to 7 are black, and the rest of the label is unchanged.
        return col < BLACK_COLUMNS ? Rgb{0, 0, 0} : CalLabelScene::colourAt(row, col);
    }
};

class FullCalRun : public FullCalFixture {
protected:
    // Runs the analysis of `scene` against its own untilted positions, or `presetScene`'s.
    FullCal::e_cal_vals analyze(const CalLabelScene& scene, const CalLabelScene& presetScene, double noise = 0,
                                quint32 seed = 1, bool forcePass = false)
    {
        // The rendered frame is kept in a member, because the label analysis holds a pointer to it
        // and needs it after this call.
        rendered = std::make_unique<RenderedLabel>(scene, noise, seed);
        presetFrom(presetScene, preset);
        label = std::make_unique<FullCal>(&rendered->frame, current, preset, 44.0, forcePass);
        return label->analyze();
    }
    double hct(FullCal::levels level) { return FullCal::levelResults(current, level).getResult(OxelResultSet::HCT)->get(); }
    bool levelFailure(FullCal::levels level)
    {
        OxelResultSet& results = FullCal::levelResults(current, level);
        // The check compares the level's error list against the registered CAL_LABEL_LEVEL_FAILURE
        // error object.
        return results.getErrors().contains(results.getError(OxelResultSet::CAL_LABEL_LEVEL_FAILURE));
    }

    std::unique_ptr<RenderedLabel> rendered;
    std::unique_ptr<FullCal> label;
};

TEST_F(FullCalRun, StandardLabelPassesWithTheNominalResultsOnAWorkerThread)
{
    const CalLabelScene scene;
    rendered = std::make_unique<RenderedLabel>(scene);
    presetFrom(scene, preset);
    label = std::make_unique<FullCal>(&rendered->frame, current, preset, 44.0, false);
    // The analysis is run through runOnPool and the result is read from the returned task.
    ASSERT_EQ(runOnPool([&] { return label->analyze(); }).result(), FullCal::PASSED);

    EXPECT_EQ(label->recommendedEncoderCorrection(), 0);
    EXPECT_NEAR(label->labelTop, scene.labelTop, 1);
    EXPECT_NEAR(label->labelBottom, scene.labelBottom, 1);
    // The left border is the scene's line column for position 150 at 44 ppm. The right border is
    // level 2's closure position, and the width is 278.
    EXPECT_EQ(label->labelLeft, CalLabelScene::leftLineColumn(150, 44.0));
    EXPECT_EQ(label->labelRight, scene.levels[1].positions[6]);
    EXPECT_EQ(label->width, 278);
    for (int l = 0; l < 3; ++l) {
        const FullCal::levels level = FullCal::levels(l);
        EXPECT_EQ(FullCal::levelInterfaces(current, level).positions, FullCal::levelInterfaces(preset, level).positions) << l;
        // Matching positions give similarity code 2. The shifted-band test shows 1 and 3 for bands
        // 2 columns shorter or longer, and 0 and 4 when one band differs by 5.
        EXPECT_EQ(LevelAnalyzer::areSimilarEnough(FullCal::levelInterfaces(current, level),
                                                  FullCal::levelInterfaces(preset, level)),
                  2u);
        EXPECT_FALSE(levelFailure(level));
    }
    EXPECT_DOUBLE_EQ(hct(FullCal::LEVEL1), 37.9);
    EXPECT_DOUBLE_EQ(hct(FullCal::LEVEL2), 45.9);
    EXPECT_DOUBLE_EQ(hct(FullCal::LEVEL3), 66.1);
    EXPECT_DOUBLE_EQ(current.level3Results.getResult(OxelResultSet::PLT)->get(), 647);
}

// Every band of every level changed by the same amount against the standard label's positions.
TEST_F(FullCalRun, ShiftedBandsChooseLowHighOrNoResults)
{
    const CalLabelScene standard;
    const struct {
        std::array<int, 6> delta;
        unsigned code;
        FullCal::e_cal_vals outcome;
        double level1Hct;
    } cases[] = {
        {{-2, -2, -2, -2, -2, -2}, 1, FullCal::PASSED, 36.9},
        {{2, 2, 2, 2, 2, 2}, 3, FullCal::PASSED, 38.9},
        {{-5, 0, 0, 0, 0, 0}, 0, FullCal::LEVEL_FAILED, -1},
        {{5, 0, 0, 0, 0, 0}, 4, FullCal::LEVEL_FAILED, -1},
    };
    for (const auto& c : cases) {
        CalLabelScene shifted;
        for (int l = 0; l < 3; ++l) {
            std::array<int, 6> lengths;
            const auto& p = standard.levels[l].positions;
            // Each band's length is taken from neighbouring positions and changed by that band's
            // delta. The level is then rebuilt from its unchanged first position.
            for (int k = 0; k < 6; ++k)
                lengths[k] = p[k + 1] - p[k] + c.delta[k];
            shifted.levels[l] = CalLabelScene::fromLengths(p[0], lengths);
        }
        // Resetting the current record between cases keeps one case's positions and errors out of
        // the next.
        current.init();
        // The rendering uses noise 5 with seed 3, checked against the unshifted standard label.
        EXPECT_EQ(analyze(shifted, standard, 5, 3), c.outcome) << c.code;
        for (int l = 0; l < 3; ++l) {
            const FullCal::levels level = FullCal::levels(l);
            EXPECT_EQ(LevelAnalyzer::areSimilarEnough(FullCal::levelInterfaces(current, level),
                                                      FullCal::levelInterfaces(preset, level)),
                      c.code);
            EXPECT_EQ(levelFailure(level), c.outcome != FullCal::PASSED);
        }
        // Level 1's HCT moves by 1 for each 2-column change around 37.9, and reads -1 when the
        // levels fail.
        EXPECT_DOUBLE_EQ(hct(FullCal::LEVEL1), c.level1Hct);
    }
}

TEST_F(FullCalRun, ReportNamesEveryLevelAndMarksOnlyTheFailedOne)
{
    const CalLabelScene standard;
    CalLabelScene scene;
    scene.levels[1].positions[1] -= 5;  // level 2's first band 5 columns shorter
    // forcePass changes only the returned outcome. The report lines and the level-2 failure flag
    // are the same either way.
    for (bool forcePass : {false, true}) {
        current.init();
        DebugCapture capture;
        EXPECT_EQ(analyze(scene, standard, 0, 1, forcePass), forcePass ? FullCal::PASSED : FullCal::LEVEL_FAILED);
        QStringList report;
        for (const QString& text : consoleTexts(capture.messages()))
            if (text.startsWith(QStringLiteral("-------------- Level")))
                report << text;
        EXPECT_EQ(report, (QStringList{"-------------- Level 1 Passed -------------",
                                       "-------------- Level 2 FAILED -------------",
                                       "-------------- Level 3 Passed -------------"}));
        EXPECT_FALSE(levelFailure(FullCal::LEVEL1));
        EXPECT_TRUE(levelFailure(FullCal::LEVEL2));
        EXPECT_FALSE(levelFailure(FullCal::LEVEL3));
    }
}

TEST_F(FullCalRun, BlackEdgeGivesFiniteLevelProfilesAndAResult)
{
    // The black columns are 0 in every level's profile, its minimum: the bright-band threshold,
    // 0.3 of the way up to the bands, falls below the paper, the bands run together and every
    // level fails.
    const BlackEdgeLabel scene;
    EXPECT_EQ(analyze(scene, CalLabelScene()), FullCal::LEVEL_FAILED);
    // The profiles are read back from the analysed image at each level row, across the full width.
    for (int row : {label->levelRow1, label->levelRow2, label->levelRow3}) {
        const std::vector<double> profile =
            FullCal::getCalScan(0, unsigned(label->image.get_NumCol() - 1), label->image, row);
        ASSERT_EQ(profile.size(), size_t(CalLabelScene::IMAGE_WIDTH));
        for (size_t c = 0; c < profile.size(); ++c) {
            ASSERT_TRUE(std::isfinite(profile[c])) << "row " << row << ", column " << c;
            // Only columns 0 to 6 are required to be exactly 0. Every column must be finite.
            if (c + 1 < BlackEdgeLabel::BLACK_COLUMNS) {
                EXPECT_EQ(profile[c], 0.0) << "row " << row << ", column " << c;
            }
        }
    }
    for (int l = 0; l < 3; ++l)
        EXPECT_TRUE(levelFailure(FullCal::levels(l))) << l;
}

TEST_F(FullCalRun, NoLabelIsNotFoundAndTouchesNoRecord)
{
    const BlankScene blank;
    rendered = std::make_unique<RenderedLabel>(blank);
    presetFrom(CalLabelScene(), preset);
    // Even with forcePass set, a blank frame gives LABEL_NOT_FOUND. The edge message is logged 5
    // times and the current record keeps its -1 positions and empty errors.
    label = std::make_unique<FullCal>(&rendered->frame, current, preset, 44.0, true);
    DebugCapture capture;
    EXPECT_EQ(label->analyze(), FullCal::LABEL_NOT_FOUND);
    EXPECT_EQ(consoleTexts(capture.messages()).count(QStringLiteral("COULD NOT FIND CAL_LABEL EDGES")), 5);
    EXPECT_EQ(current.level2Interfaces.positions, QList<float>(7, -1.0f));
    EXPECT_TRUE(current.level2Results.getErrors().isEmpty());
    // The level rows keep their construction values when no label is found.
    EXPECT_EQ(label->levelRow1, 83);
}

TEST_F(FullCalRun, AlignFindsTheBordersWithoutAnalysingLevels)
{
    CalLabelScene scene;
    scene.rowOffset = 6;
    rendered = std::make_unique<RenderedLabel>(scene);
    label = std::make_unique<FullCal>(&rendered->frame, current, preset, 44.0, false);
    // align() only places the borders: a 6-row offset moves level row 2 from 200 to about 206, and
    // no level positions are written.
    EXPECT_TRUE(label->align(true));
    EXPECT_NEAR(label->levelRow2, 206, 1);
    EXPECT_EQ(current.level1Interfaces.positions, QList<float>(7, -1.0f));

    const BlankScene blank;
    RenderedLabel blankFrame(blank);
    FullCal none(&blankFrame.frame, current, preset, 44.0, false);
    EXPECT_FALSE(none.align(true));
    // Without the integrity tests the first offset is taken whatever its edges.
    EXPECT_TRUE(none.align(false));
}

// The fixture's empty frame makes analyze return ANALYSIS_ERROR, with or without forcePass,
// instead of throwing out of the worker.
TEST_F(FullCalRun, EmptyFrameIsAnAnalysisErrorThatStaysInTheWorker)
{
    for (bool forcePass : {false, true}) {
        FullCal empty(&frame, current, preset, 44.0, forcePass);
        FullCal::e_cal_vals outcome = FullCal::PASSED;
        EXPECT_NO_THROW(outcome = runOnPool([&] { return empty.analyze(); }).result());
        EXPECT_EQ(outcome, FullCal::ANALYSIS_ERROR);
    }
}

TEST_F(FullCalRun, RangeErrorInALevelKeepsTheEarlierLevelsResults)
{
    const CalLabelScene standard;
    CalLabelScene scene;
    // Level 2's bands 8 columns apart: no column for its peak.
    scene.levels[1].positions = {150, 340, 341, 343, 348, 612, 801};
    for (bool forcePass : {false, true}) {
        current.init();
        // Level 1 keeps its results and level 3 is never analysed. Level 2 is not flagged as a
        // level failure. Only forcePass turns the outcome into PASSED.
        EXPECT_EQ(analyze(scene, standard, 0, 1, forcePass), forcePass ? FullCal::PASSED : FullCal::ANALYSIS_ERROR);
        EXPECT_DOUBLE_EQ(hct(FullCal::LEVEL1), 37.9);
        EXPECT_EQ(current.level3Interfaces.positions, QList<float>(7, -1.0f));
        EXPECT_FALSE(levelFailure(FullCal::LEVEL2));
    }
}

TEST_F(FullCalRun, TiltedLabelGivesItsEncoderCorrectionWithinOneCount)
{
    for (double tilt : {-1.2, -0.5, 0.5, 1.0, 1.3}) {
        CalLabelScene scene;
        scene.tiltDegrees = tilt;
        current.init();
        EXPECT_EQ(analyze(scene, scene), FullCal::PASSED) << tilt;
        // Each tilt must give trunc(tilt × COUNTS_PER_DEGREE) counts, within one count either way.
        EXPECT_NEAR(label->recommendedEncoderCorrection(), std::trunc(tilt * FullCal::COUNTS_PER_DEGREE), 1) << tilt;
    }
}

// Labels drawn at random within the analysis's rules: blur, position, tilt and noise.
TEST_F(FullCalRun, RandomLabelsPassAndGiveTheirBoundaries)
{
    // The fixed seed gives the same 12 labels on every run. Ramp, offsets, tilt and noise are
    // drawn inside the listed ranges.
    std::mt19937 random(20141);
    for (int i = 0; i < 12; ++i) {
        CalLabelScene scene;
        scene.edgeRamp = std::uniform_real_distribution<double>(8, 20)(random);
        scene.rowOffset = std::uniform_int_distribution<int>(-10, 10)(random);
        scene.colOffset = std::uniform_int_distribution<int>(-10, 10)(random);
        scene.tiltDegrees = std::uniform_real_distribution<double>(-1.2, 1.2)(random);
        const double noise = std::uniform_real_distribution<double>(0, 20)(random);
        current.init();
        // The scene is its own preset, and the loop index seeds each label's noise.
        ASSERT_EQ(analyze(scene, scene, noise, quint32(i)), FullCal::PASSED) << i;
        const SceneTruth truth = scene.truth();
        for (int l = 0; l < 3; ++l)
            for (int k = 0; k < 7; ++k)
                EXPECT_NEAR(FullCal::levelInterfaces(current, FullCal::levels(l)).positions[k],
                            truth.boundaries.value(QStringLiteral("level%1.%2").arg(l + 1).arg(QLatin1String(NAMES[k]))),
                            1.5)
                    << i << " level " << l + 1 << " " << NAMES[k];
        // The label top only has to land within 12 rows of the truth, while the band boundaries
        // must land within 1.5 columns.
        EXPECT_NEAR(label->labelTop, truth.rows.value(QStringLiteral("labelTop")), 12) << i;
    }
}

}  // namespace
