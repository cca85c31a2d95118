// Tests of the synthetic scene renderer: frames read back with their colours, truth and checks.
#include "images/EmptyRotorScene.h"
#include "images/SceneRenderer.h"
#include "images/SpunTubeScene.h"

#include "ifinder/Image.h"
#include "ifinder/ImageEnvironment.h"
#include "ifinder/RawImage.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <numeric>

#include <gtest/gtest.h>

namespace {

// The fixture silences Qt messages for the whole suite. Each test writes into its own temporary
// directory, in which base() names the files.
class SceneFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite() { qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {}); }
    static void TearDownTestSuite() { qInstallMessageHandler(nullptr); }
    QString base(const char* name) const { return dir.path() + QLatin1Char('/') + QLatin1String(name); }
    QTemporaryDir dir;
};

TEST_F(SceneFiles, SpunTubeReadsBackThroughTheAnalysisImageWithItsColours)
{
    const SpunTubeScene scene;
    RenderOptions options;
    options.noiseSigma = 15;
    options.seed = 42;
    // An empty list from writeScene means it reported no problems. It writes the raw, truth and
    // png files named from the base.
    ASSERT_EQ(SceneRenderer::writeScene(scene, options, base("tube")), QStringList());

    SceneTruth truth;
    ASSERT_TRUE(SceneTruth::read(base("tube") + QStringLiteral(".truth.json"), truth));
    EXPECT_EQ(truth.kind, QStringLiteral("spunTube"));
    EXPECT_EQ(truth.bayer, QStringLiteral("gr"));
    EXPECT_EQ(truth.boundaries.value(QStringLiteral("closure")), 2390);
    EXPECT_EQ(truth.boundaries.value(QStringLiteral("meniscus")), 200);
    EXPECT_EQ(truth.boundaries.value(QStringLiteral("fillLine4")), 745);
    EXPECT_EQ(truth.boundaries.size(), 12);
    EXPECT_EQ(truth.rows.value(QStringLiteral("centerRow")), 99);
    EXPECT_EQ(truth.bands.size(), 11);  // nine layers and the two fill lines
    EXPECT_EQ(truth.tubeCheck, 0);
    EXPECT_EQ(truth.seed, 42u);

    ImageEnvironment env;
    RawImage frame(base("tube") + QStringLiteral(".raw"), env);
    ASSERT_EQ(frame.getWidth(), 2592);
    ASSERT_EQ(frame.getHeight(), 200);
    EXPECT_EQ(*std::max_element(frame.getPixels()->begin(), frame.getPixels()->end()), 3900);
    EXPECT_EQ(env.ppm, 44.75);
    Img::Image image;
    // put_image returns 1 once the analysis image takes the raw frame, after which it can be read
    // per colour channel.
    ASSERT_EQ(image.put_image(&frame), 1);

    // Plasma (its truth colour) in the middle of its band at the centre row, averaged over a
    // patch of columns to beat the noise; red well above blue, as plasma is yellow.
    const TruthBand plasma = truth.bands.at(1);
    ASSERT_EQ(plasma.name, QStringLiteral("plasma"));
    for (int ch = 0; ch < 3; ++ch) {
        // Channels 0, 1 and 2 are compared with the red, green and blue of the truth colour.
        const std::vector<double> row = image.getImageRow(short(ch), 100, 800, 1100);
        const double mean = std::accumulate(row.begin(), row.end(), 0.0) / double(row.size());
        const double expected = ch == 0 ? plasma.colour.r : ch == 1 ? plasma.colour.g : plasma.colour.b;
        EXPECT_NEAR(mean, expected, 10) << ch;
    }
    EXPECT_GT(truth.bands.at(8).colour.g, 3800);  // the closure's green is the brightest, a little below the noise's peak
    EXPECT_GT(plasma.colour.r, 1.5 * plasma.colour.b);

    // The png preview has the same size as the raw frame.
    EXPECT_TRUE(QImage(base("tube") + QStringLiteral(".png")).size() == QSize(2592, 200));
}

TEST(SpunTubeScene, BoundariesSitHalfWayUpTheirRampsAndTheProfilePeaksAtTheCentreRow)
{
    SpunTubeScene scene;
    const SpunTubeScene::Layer& plasma = scene.layers.at(1);
    const SpunTubeScene::Layer& air = scene.layers.at(0);
    const Rgb atMeniscus = scene.columnColour(plasma.start);
    // Colour ramps across a boundary. At the boundary column green is exactly midway between air
    // and plasma, and 10 columns to either side it is the pure layer colour.
    EXPECT_DOUBLE_EQ(atMeniscus.g, (air.colour.g + plasma.colour.g) / 2);
    EXPECT_DOUBLE_EQ(scene.columnColour(plasma.start - 10).g, air.colour.g);
    EXPECT_DOUBLE_EQ(scene.columnColour(plasma.start + 10).g, plasma.colour.g);

    const int centre = int(scene.centerRow());
    // No row of the tube is brighter than the centre row, and the centre is strictly brighter than
    // a row near the top. Row 5 lies outside the tube and shows the rotor.
    for (int row = scene.tubeTop; row <= scene.tubeBottom; ++row)
        EXPECT_LE(scene.colourAt(row, 800).g, scene.colourAt(centre, 800).g) << row;
    EXPECT_GT(scene.colourAt(centre, 800).g, scene.colourAt(scene.tubeTop + 5, 800).g);
    EXPECT_DOUBLE_EQ(scene.colourAt(5, 800).g, scene.rotorColour.g);

    // Widths, colours and rows are parameters.
    scene.layers[1].start = 450;
    scene.tubeTop = 50;
    scene.tubeBottom = 150;
    // Truth follows the parameters: a plasma start of 450 moves the meniscus boundary, and a tube
    // from row 50 to 150 puts the centre row at 100. Row 40 is then rotor.
    EXPECT_EQ(scene.truth().boundaries.value(QStringLiteral("meniscus")), 450);
    EXPECT_EQ(scene.truth().rows.value(QStringLiteral("centerRow")), 100);
    EXPECT_DOUBLE_EQ(scene.colourAt(40, 800).g, scene.rotorColour.g);
}

TEST_F(SceneFiles, SeededNoiseIsRepeatable)
{
    const SpunTubeScene scene;
    ImageEnvironment env;
    RawImage a(2592, 200, 0, 0, env), b(2592, 200, 0, 0, env), c(2592, 200, 0, 0, env);
    RenderOptions options;
    options.noiseSigma = 10;
    options.seed = 5;
    // The same seed twice gives identical pixels, and changing only the seed changes them.
    SceneRenderer::render(scene, options, a);
    SceneRenderer::render(scene, options, b);
    options.seed = 6;
    SceneRenderer::render(scene, options, c);
    EXPECT_EQ(*a.getPixels(), *b.getPixels());
    EXPECT_NE(*a.getPixels(), *c.getPixels());
}

TEST_F(SceneFiles, WindowOriginSetsTheBayerCodeAndColoursStayIntact)
{
    const SpunTubeScene scene;
    RenderOptions options;
    // Starting the window one row and one column in gives the gb Bayer code, and the colours are
    // still recorded per channel.
    options.firstRow = 1;
    options.firstCol = 1;
    ASSERT_EQ(SceneRenderer::writeScene(scene, options, base("gb")), QStringList());
    SceneTruth truth;
    ASSERT_TRUE(SceneTruth::read(base("gb") + QStringLiteral(".truth.json"), truth));
    EXPECT_EQ(truth.bayer, QStringLiteral("gb"));
    // Without noise the closure's green is the brightest.
    EXPECT_NEAR(truth.bands.at(8).colour.g, 3900, 1);
}

TEST_F(SceneFiles, SelfCheckFindsDamagedFilesAndWrongTruth)
{
    const SpunTubeScene scene;
    ImageEnvironment env;
    RawImage frame(2592, 200, 0, 0, env);
    const SceneTruth truth = SceneRenderer::render(scene, RenderOptions(), frame);
    const QString raw = base("check") + QStringLiteral(".raw");
    ASSERT_TRUE(frame.writeFile(raw));
    // A freshly written file checked against its own truth verifies with no problems.
    EXPECT_EQ(SceneRenderer::verify(raw, frame, truth), QStringList());

    SceneTruth wrongColour = truth;
    // A colour off by 200 in one band gives exactly one problem, while a band end moved 200
    // columns gives at least one.
    wrongColour.bands[4].colour.g += 200;
    EXPECT_EQ(SceneRenderer::verify(raw, frame, wrongColour).size(), 1);

    SceneTruth movedBoundary = truth;
    movedBoundary.bands[2].last += 200;  // plasma on the float reaching into the platelets
    EXPECT_FALSE(SceneRenderer::verify(raw, frame, movedBoundary).isEmpty());

    QFile file(raw);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Overwrites two bytes of the written file. verify then reports only that the pixels read back
    // differ, with no colour or boundary complaints.
    file.seek(32 + 2 * 1000);
    file.write("\x01\x00", 2);
    file.close();
    EXPECT_EQ(SceneRenderer::verify(raw, frame, truth),
              QStringList{QStringLiteral("pixels read back differ from the frame written")});
}

TEST_F(SceneFiles, EmptyRotorHasStructureOnItsRows)
{
    const EmptyRotorScene scene;
    ASSERT_EQ(SceneRenderer::writeScene(scene, RenderOptions(), base("rotor")), QStringList());
    ImageEnvironment env;
    RawImage frame(base("rotor") + QStringLiteral(".raw"), env);
    Img::Image image;
    ASSERT_EQ(image.put_image(&frame), 1);
    for (short row : {40, 80, 120, 160}) {
        // On rows 40, 80, 120 and 160 at column 1001, green is more than twice its value 20 rows
        // lower, so each of those rows carries structure.
        EXPECT_GT(image.getImagePoint(Img::GREEN, row, 1001), 2 * image.getImagePoint(Img::GREEN, row + 20, 1001));
    }
    const std::vector<double> along = image.getImageRow(Img::GREEN, 80, 0, 2592);
    const auto [low, high] = std::minmax_element(along.begin(), along.end());
    EXPECT_GT(*high - *low, 100);  // not constant along the rotor

    SceneTruth wrongRows;
    ASSERT_TRUE(SceneTruth::read(base("rotor") + QStringLiteral(".truth.json"), wrongRows));
    EXPECT_EQ(wrongRows.kind, QStringLiteral("emptyRotor"));
    // Moving a structure row in the truth makes verify fail, so verify checks rows as well as
    // colours and bands.
    wrongRows.rows[QStringLiteral("structure2")] = 90;
    EXPECT_FALSE(SceneRenderer::verify(base("rotor") + QStringLiteral(".raw"), frame, wrongRows).isEmpty());
}

}  // namespace
