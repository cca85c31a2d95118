// Tests of the calibration rod scene: its marks, its truth, and the frame the analysis sees.
#include "images/CalRodScene.h"
#include "images/SceneRenderer.h"

#include "ifinder/Image.h"
#include "ifinder/ImageEnvironment.h"
#include "ifinder/Interface.h"
#include "ifinder/RawImage.h"

#include <QTemporaryDir>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

class CalRodFrames : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    }
    static void TearDownTestSuite() { qInstallMessageHandler(nullptr); }
};

TEST(CalRodScene, MarksAlternateWithAnEdgeEveryMillimetre)
{
    CalRodScene::Rod rod;
    rod.pixelsPerMm = 44.75;
    rod.firstEdge = 40.25;
    const CalRodScene scene(rod);
    // The marks run to the image's end: the last edge falls on its last column, 2591.
    ASSERT_EQ(scene.edges().size(), 58u);
    EXPECT_DOUBLE_EQ(scene.edges()[57], 40.25 + 57 * 44.75);
    EXPECT_EQ(scene.edges()[57], 2591.0);
    // On the axis: dark before the first edge, bright after it, dark after the second.
    const int axis = 78;
    EXPECT_NEAR(scene.colourAt(axis, 20).g, rod.dark.g, 0.1);
    EXPECT_NEAR(scene.colourAt(axis, 62).g, rod.bright.g, 0.1);
    EXPECT_NEAR(scene.colourAt(axis, 100).g, rod.dark.g, 0.1);
    // The pixel an edge crosses is mixed by the share of it on each side: 3/4 bright.
    EXPECT_NEAR(scene.colourAt(axis, 40).g, rod.dark.g + 0.75 * (rod.bright.g - rod.dark.g), 0.1);
    // Shaded towards the sides, rotor outside.
    EXPECT_LT(scene.colourAt(30, 62).g, rod.bright.g * 0.9);
    EXPECT_NEAR(scene.colourAt(10, 62).g, rod.rotor.g, rod.grain);
    EXPECT_NEAR(scene.colourAt(150, 62).g, rod.rotor.g, rod.grain);
    // Grain keeps the rotor's rows from being flat.
    EXPECT_NE(scene.colourAt(10, 62).g, scene.colourAt(10, 63).g);
}

TEST(CalRodScene, IrregularRodsMoveOrDropTheirEdges)
{
    CalRodScene::Rod rod;
    rod.firstEdge = 100;
    rod.edgeCount = 52;
    EXPECT_EQ(CalRodScene(rod).edges().size(), 52u);

    rod.missingBrightMark = 3;
    const CalRodScene missing(rod);
    ASSERT_EQ(missing.edges().size(), 50u);
    EXPECT_DOUBLE_EQ(missing.edges()[6] - missing.edges()[5], 3 * rod.pixelsPerMm);
    EXPECT_NEAR(missing.colourAt(78, int(100 + 6.5 * rod.pixelsPerMm)).g, rod.dark.g, 0.1);
    EXPECT_NEAR(missing.colourAt(78, int(100 + 8.5 * rod.pixelsPerMm)).g, rod.bright.g, 0.1);

    rod.missingBrightMark = -1;
    rod.widenedMark = 10;
    rod.widenedByMm = 0.25;
    const CalRodScene widened(rod);
    EXPECT_DOUBLE_EQ(widened.edges()[11] - widened.edges()[10], 1.25 * rod.pixelsPerMm);
    EXPECT_DOUBLE_EQ(widened.edges()[12] - widened.edges()[11], rod.pixelsPerMm);
}

TEST(CalRodScene, SkewTurnsTheRodAboutItsCentre)
{
    CalRodScene::Rod rod;
    rod.skewDegrees = 0.5;
    const CalRodScene scene(rod);
    // Counter-clockwise: the right end higher.
    EXPECT_DOUBLE_EQ(scene.axisRow(1296), 78);
    EXPECT_NEAR(scene.axisRow(2296), 78 - 1000 * std::tan(0.5 * M_PI / 180), 1e-9);
    const SceneTruth truth = scene.truth();
    EXPECT_EQ(truth.skew, 0.5);
    EXPECT_EQ(truth.ppm, 44.75);
    EXPECT_EQ(truth.rows.value(QStringLiteral("tubeTop")), 28);
    EXPECT_EQ(truth.rows.value(QStringLiteral("tubeBottom")), 128);
    EXPECT_EQ(truth.rows.value(QStringLiteral("centerRow")), 78);
}

TEST_F(CalRodFrames, RodFileCarriesItsScaleAndSkewAndVerifies)
{
    QTemporaryDir dir;
    CalRodScene::Rod rod;
    rod.pixelsPerMm = 45.3;
    rod.skewDegrees = -0.3;
    RenderOptions options;
    options.noiseSigma = 5;
    const QString base = dir.path() + QStringLiteral("/rod");
    ASSERT_EQ(SceneRenderer::writeScene(CalRodScene(rod), options, base), QStringList());
    SceneTruth truth;
    ASSERT_TRUE(SceneTruth::read(base + QStringLiteral(".truth.json"), truth));
    EXPECT_EQ(truth.kind, QStringLiteral("calRod"));
    EXPECT_EQ(truth.ppm, 45.3);
    EXPECT_EQ(truth.skew, -0.3);
    EXPECT_GE(truth.boundaries.size(), 55);
    EXPECT_EQ(truth.bands.size(), truth.boundaries.size() - 1);
    // The header keeps the environment's scale, not the rod's.
    ImageEnvironment environment;
    RawImage back(base + QStringLiteral(".raw"), environment);
    EXPECT_EQ(environment.ppm, 44.75);
}

// What the tube classification needs of a rod frame: a grey rod, a strong R + G contrast along
// the centre band, and no flat row profile at the rows it searches.
TEST_F(CalRodFrames, FrameIsGreyWithStrongContrastAndNoFlatRow)
{
    ImageEnvironment environment;
    RawImage frame(2592, 200, 0, 0, environment);
    CalRodScene::Rod rod;
    SceneRenderer::render(CalRodScene(rod), RenderOptions(), frame);
    Img::Image image;
    ASSERT_EQ(image.put_image(&frame), 1);

    std::vector<double> centre = Interface::getRPG(0, 2591, image, 78, 0);
    double low = 0, high = 0;
    Interface::getRange(centre, low, high);
    EXPECT_GE(high - low, 800);
    // Grey, not green-dominant like the reference tube, along the columns that test decides on.
    const std::vector<double> red = Interface::getColor(Img::RED, 0, 2591, image, 78);
    const std::vector<double> green = Interface::getColor(Img::GREEN, 0, 2591, image, 78);
    const std::vector<double> blue = Interface::getColor(Img::BLUE, 0, 2591, image, 78);
    int grey = 0;
    for (int col = 800; col < 2000; ++col)
        grey += green[col] < 1.5 * red[col] && green[col] < 1.5 * blue[col] ? 1 : 0;
    EXPECT_GE(grey, 1150);
    for (short row : {40, 80, 120, 160}) {
        std::vector<double> profile = Interface::getRPG(0, 2591, image, row, 0);
        Interface::getRange(profile, low, high);
        EXPECT_GT(high, low) << row;
    }
}

}  // namespace
