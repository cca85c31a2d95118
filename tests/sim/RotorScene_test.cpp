// The scene in the rotor: commands, the published scene file, and the camera reading it.
#include "scene/RotorScene.h"
#include "scene/SceneCommands.h"

#include "ifinder/Cal.h"
#include "ifinder/FullCal.h"
#include "images/CalLabelScene.h"

#include "images/SceneRenderer.h"
#include "images/SpunTubeScene.h"
#include "support/CameraRig.h"
#include "support/HangBound.h"
#include "support/LogCapture.h"

#include <QFile>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fcntl.h>
#include <future>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The published scene, or an empty frame when there is none.
struct Published {
    ImageEnvironment env;
    std::unique_ptr<RawImage> frame;
    Published()
    {
        // The frame stays null when nothing is published: a view facing neither window, a scene
        // removed by "tube none", or a label view without a renderer. The tests read null as the
        // sensor seeing background.
        if (QFile::exists(RotorScene::publishedPath()))
            frame = std::make_unique<RawImage>(RotorScene::publishedPath(), env);
    }
};

// A test stand-in for the calibration label's renderer: a flat picture whose value encodes the
// pose, so the test can see which pose reached it. It draws no label.
void poseAsPicture(const LabelPose& pose, RawImage& frame)
{
    // Present labels start at 2000 and absent ones at 100. Tilt adds ten per degree and shift adds
    // a hundred per millimetre, each rounded. For example, present with tilt 1.5 and shift -0.5
    // gives 2000 + 15 - 50 = 1965.
    const int value = (pose.present ? 2000 : 100) + int(std::lround(pose.tiltDegrees * 10)) + int(std::lround(pose.shiftMm * 100));
    // Fills the window by appending one sample per pixel, width × height in all.
    for (int i = 0; i < frame.getWidth() * frame.getHeight(); ++i)
        frame.append((unsigned short)value);
    // The Bayer code comes from the window's first row and column, so frames at different origins
    // get their own code.
    frame.setBayer(RawImage::bayerForWindow(frame.getFirstRow(), frame.getFirstCol()));
}

// Returns the first pixel of the published frame, which under poseAsPicture carries the whole
// encoded pose. Returns -1 when nothing is published.
int publishedValue()
{
    Published p;
    return p.frame ? p.frame->getPixels()->value(0, 0) : -1;
}

class RotorSceneTest : public ::testing::Test {
protected:
    // Runs one scene command. The EXPECT fails if the commands do not take the line as theirs. The
    // return is true only when the command left no error, so a refused scene command is told apart
    // from one that was not recognised.
    bool run(const QString& line)
    {
        error.clear();
        EXPECT_TRUE(commands.handle(line, error)) << line.toStdString();
        return error.isEmpty();
    }

    // Members are built in declaration order: the log capture and the scoped root come before the
    // scene, and the commands are handed the scene once it is built.
    LogCapture log{LogLevel::OFF};
    ScopedRoot root;
    RotorScene scene;
    SceneCommands commands{scene};
    QString error;
};

}  // namespace

TEST_F(RotorSceneTest, ATubeClassIsRenderedIntoTheTubeWindowAndItsSeedDecides)
{
    ASSERT_TRUE(run(QStringLiteral("tube spun_tube --seed 7")));
    Published first;
    ASSERT_TRUE(first.frame);
    EXPECT_EQ(first.frame->getFirstRow(), 850);
    EXPECT_EQ(first.frame->getFirstCol(), 0);
    EXPECT_EQ(first.frame->getWidth(), 2592);
    EXPECT_EQ(first.frame->getHeight(), 200);

    // The same as the renderer draws the class with that seed.
    ImageEnvironment env;
    // Rendering the class directly with seed 7 into a frame of the same window must give exactly
    // the pixels the scene published.
    RawImage direct(2592, 200, 850, 0, env);
    scene.classes().tube(QStringLiteral("spun_tube"))->render(7, direct);
    EXPECT_EQ(*first.frame->getPixels(), *direct.getPixels());

    // Another seed changes the picture and going back to 7 restores it, so the seed alone decides
    // the rendering.
    ASSERT_TRUE(run(QStringLiteral("tube spun_tube --seed 8")));
    EXPECT_NE(*Published().frame->getPixels(), *first.frame->getPixels());
    ASSERT_TRUE(run(QStringLiteral("tube spun_tube --seed 7")));
    EXPECT_EQ(*Published().frame->getPixels(), *first.frame->getPixels());
}

TEST_F(RotorSceneTest, ARawFileStandsInTheTubeWindowAndNoneRemovesIt)
{
    ImageEnvironment env;
    // A small 40 × 3 frame painted by the camera rig shows that a file of any size is published
    // unchanged, still placed at the tube window's first row.
    RawImage file(40, 3, 0, 0, env);
    CameraRig::paint(file);
    const QString path = root.path() + QStringLiteral("/made.raw");
    ASSERT_TRUE(file.writeFile(path));

    ASSERT_TRUE(run(QStringLiteral("tube ") + path));
    Published p;
    ASSERT_TRUE(p.frame);
    EXPECT_EQ(p.frame->getFirstRow(), 850);
    EXPECT_EQ(p.frame->getWidth(), 40);
    EXPECT_EQ(*p.frame->getPixels(), *file.getPixels());

    // "none" removes the published file altogether rather than writing an empty frame.
    ASSERT_TRUE(run(QStringLiteral("tube none")));
    EXPECT_FALSE(QFile::exists(RotorScene::publishedPath()));

    // A file that cannot be read keeps the scene as it was.
    ASSERT_TRUE(run(QStringLiteral("tube ") + path));
    // The command is taken but refused: run returns false, the error names the missing file, and
    // the earlier frame stays published.
    EXPECT_FALSE(run(QStringLiteral("tube ") + root.path() + QStringLiteral("/missing.raw")));
    EXPECT_TRUE(error.contains(QStringLiteral("missing.raw")));
    EXPECT_EQ(*Published().frame->getPixels(), *file.getPixels());

    // Any other file is not published: the reader would take text as a padded headerless frame.
    const QString text = root.path() + QStringLiteral("/hostname");
    QFile notes(text);
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("analyzer-7\n");
    notes.close();
    // Eleven bytes of text fail the size check, since a headerless 2592 × 200 frame of two-byte
    // samples needs 2592 × 200 × 2 = 1036800 bytes.
    EXPECT_FALSE(run(QStringLiteral("tube ") + text));
    EXPECT_EQ(error, text + QStringLiteral(" is truncated or not a raw image file: no header, and 11 bytes where a "
                                           "headerless 2592 x 200 frame has 1036800"));
    EXPECT_EQ(*Published().frame->getPixels(), *file.getPixels());
}

TEST_F(RotorSceneTest, TheLabelViewShowsWhatTheLabelRendererDrawsForThePose)
{
    ASSERT_TRUE(run(QStringLiteral("tube spun_tube")));
    // With no label renderer the label view shows nothing, the sensor reads background.
    scene.classes().setLabel(nullptr);
    ASSERT_TRUE(run(QStringLiteral("view label")));
    EXPECT_FALSE(QFile::exists(RotorScene::publishedPath()));

    scene.classes().setLabel(poseAsPicture);
    // Under poseAsPicture the published value is the pose, so present, untilted and unshifted
    // gives 2000.
    ASSERT_TRUE(run(QStringLiteral("label present")));
    Published p;
    ASSERT_TRUE(p.frame);
    EXPECT_EQ(p.frame->getFirstRow(), 740);
    EXPECT_EQ(p.frame->getFirstCol(), 1200);
    EXPECT_EQ(p.frame->getWidth(), 836);
    EXPECT_EQ(p.frame->getHeight(), 400);
    EXPECT_EQ(publishedValue(), 2000);

    struct Case { const char* command; int value; };
    // Commands accumulate on one pose. Tilt 1.5 gives 2000 + 15; shift -0.5 then gives 2015 - 50 =
    // 1965; absent swaps 2000 for 100, giving 65; present again gives back 1965. Tilt and shift
    // therefore survive the label being taken out.
    const Case cases[] = {{"label tilt 1.5", 2015}, {"label shift -0.5", 1965}, {"label absent", 65},
                          {"label present", 1965}};
    for (const Case& c : cases) {
        ASSERT_TRUE(run(QLatin1String(c.command))) << c.command;
        EXPECT_EQ(publishedValue(), c.value) << c.command;
    }
    // Back at the tube, the tube shows again.
    ASSERT_TRUE(run(QStringLiteral("view tube")));
    EXPECT_EQ(Published().frame->getFirstRow(), 850);
}

TEST_F(RotorSceneTest, BetweenTheWindowsTheCameraFacesNeitherAndReadsBackground)
{
    scene.classes().setLabel(poseAsPicture);
    ASSERT_TRUE(run(QStringLiteral("tube spun_tube --seed 2")));
    struct Case { int counts; RotorScene::View view; };
    // The cases bracket both windows: 830 and 880 face the tube, 930 and 905 face the label, and
    // 829, 931, 1950 and 0 face neither. The order also moves straight between views, so each
    // arrival must republish or remove the file.
    const Case cases[] = {{830, RotorScene::View::Tube},     {829, RotorScene::View::Neither},
                          {880, RotorScene::View::Tube},     {930, RotorScene::View::Label},
                          {931, RotorScene::View::Neither},  {1950, RotorScene::View::Neither},
                          {0, RotorScene::View::Neither},    {905, RotorScene::View::Label}};
    for (const Case& c : cases) {
        ASSERT_TRUE(scene.setRotorPosition(c.counts, error)) << c.counts;
        EXPECT_EQ(scene.view(), c.view) << c.counts;
        Published p;
        // A file is published exactly when the camera faces a window. Facing neither also clears
        // the rotor's share of the label tilt.
        EXPECT_EQ(p.frame != nullptr, c.view != RotorScene::View::Neither) << c.counts;
        if (c.view == RotorScene::View::Neither) {
            EXPECT_EQ(scene.labelPose().tiltDegrees, 0) << c.counts;
        }
    }
}

TEST_F(RotorSceneTest, TheRotorPositionChoosesTheViewAndTiltsTheLabel)
{
    scene.classes().setLabel(poseAsPicture);
    struct Case { int counts; bool label; double tilt; };
    // In the label view the tilt is the distance from 905 counts divided by 5.68. So 881 gives -24
    // / 5.68 degrees and 916 gives 11 / 5.68, while 855 and 879 still face the tube.
    const Case cases[] = {{855, false, 0}, {879, false, 0}, {881, true, -24 / 5.68}, {905, true, 0},
                          {916, true, 11 / 5.68}};
    for (const Case& c : cases) {
        ASSERT_TRUE(scene.setRotorPosition(c.counts, error)) << c.counts;
        EXPECT_EQ(scene.view() == RotorScene::View::Label, c.label) << c.counts;
        if (c.label) {
            EXPECT_NEAR(scene.labelPose().tiltDegrees, c.tilt, 1e-9) << c.counts;
        }
    }
    // A commanded tilt adds to the rotor's; choosing the view by command puts the rotor back.
    ASSERT_TRUE(run(QStringLiteral("label tilt 1")));
    // At 916 counts the commanded degree adds to the rotor's 11 / 5.68.
    EXPECT_NEAR(scene.labelPose().tiltDegrees, 1 + 11 / 5.68, 1e-9);
    ASSERT_TRUE(run(QStringLiteral("view label")));
    // Choosing the label view by command moves the rotor to where its own tilt is zero, leaving
    // only the commanded degree.
    EXPECT_NEAR(scene.labelPose().tiltDegrees, 1, 1e-9);
}

TEST_F(RotorSceneTest, SpinningTurnsATubeIntoItsSpunCounterpartWithTheSameSeed)
{
    // A test class standing in for an unspun tube: a flat frame that names spun_tube.
    scene.classes().addTube(QStringLiteral("test_unspun"), [](quint32, RawImage& frame) {
        for (int i = 0; i < frame.getWidth() * frame.getHeight(); ++i)
            frame.append(1000);
        frame.setBayer(RawImage::gr);
    }, QStringLiteral("spun_tube"));
    ASSERT_TRUE(run(QStringLiteral("tube test_unspun --seed 3")));
    EXPECT_EQ(publishedValue(), 1000);
    // Spinning renders spun_tube with the seed the unspun tube was put in with, 3, so the result
    // matches a direct render of spun_tube at seed 3.
    ASSERT_TRUE(run(QStringLiteral("spun")));
    ImageEnvironment env;
    RawImage spun(2592, 200, 850, 0, env);
    scene.classes().tube(QStringLiteral("spun_tube"))->render(3, spun);
    EXPECT_EQ(*Published().frame->getPixels(), *spun.getPixels());
    // A spun tube stays as it is.
    EXPECT_FALSE(run(QStringLiteral("spun")));
    EXPECT_EQ(*Published().frame->getPixels(), *spun.getPixels());
}

TEST_F(RotorSceneTest, CommandsOutsideTheSceneAreLeftAloneAndBadOnesSaySo)
{
    QString message;
    // handle returns false for lines that are not scene commands, blank ones included. The
    // malformed scene commands below are instead taken and refused with a message.
    EXPECT_FALSE(commands.handle(QStringLiteral("quit"), message));
    EXPECT_FALSE(commands.handle(QStringLiteral("   "), message));
    for (const char* bad : {"tube", "tube spun_tube --seed x", "tube a b", "label", "label tilt steep",
                            "label sideways 3", "view rotor", "spun now", "tube no_such_class --seed 2"}) {
        EXPECT_FALSE(run(QLatin1String(bad))) << bad;
        EXPECT_FALSE(error.isEmpty()) << bad;
    }
    // None of the refused commands published anything.
    EXPECT_FALSE(QFile::exists(RotorScene::publishedPath()));
}

TEST_F(RotorSceneTest, ANameThatIsNeitherAClassNorAFileListsTheClasses)
{
    EXPECT_FALSE(run(QStringLiteral("tube spun_tueb")));
    EXPECT_TRUE(error.startsWith(QStringLiteral("spun_tueb is neither a tube class nor a file; the classes are:\n")))
        << error.toStdString();
    // After the first line the error lists every tube class in the order tubeNames gives them,
    // comma-separated. simplified() folds away any wrapping before the comparison.
    EXPECT_EQ(error.section(QLatin1Char('\n'), 1).simplified(), scene.classes().tubeNames().join(QStringLiteral(", ")));
    EXPECT_TRUE(error.contains(QStringLiteral("spun_tube")));
    EXPECT_FALSE(QFile::exists(RotorScene::publishedPath()));
}

TEST_F(RotorSceneTest, ANamedPipeIsRefusedWithoutWaitingForAWriter)
{
    const QString pipe = root.path() + QStringLiteral("/pipe.raw");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // The command runs on another thread, so a blocking open of the pipe shows up as a timeout
    // instead of hanging the test.
    auto put = std::async(std::launch::async, [&] { return run(QStringLiteral("tube ") + pipe); });
    if (put.wait_for(std::chrono::milliseconds(HANG_BOUND_MS)) != std::future_status::ready) {
        // A writer that comes and goes lets the stuck open and read go on to the pipe's end.
        ::close(::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
        put.wait();
        FAIL() << "the command waited for a writer";
    }
    EXPECT_FALSE(put.get());
    // The error tells a named pipe apart from a missing or malformed file.
    EXPECT_EQ(error, pipe + QStringLiteral(" cannot be read: it is a named pipe, not a regular file"));
    EXPECT_FALSE(QFile::exists(RotorScene::publishedPath()));
}

TEST(RotorSceneCamera, TubeAndLabelAcquisitionsReadThePublishedSceneByteForByte)
{
    LogCapture log(LogLevel::OFF);
    CameraRig rig;
    ASSERT_TRUE(rig.start());
    RotorScene scene;
    QString error;
    // A stand-in label picture for the label view: every 12-bit value spread over the window.
    scene.classes().setLabel([](const LabelPose&, RawImage& frame) { CameraRig::paint(frame); });
    ASSERT_TRUE(scene.setTubeClass(QStringLiteral("spun_tube"), 11, error));

    struct Case { RotorScene::View view; RotorScene::Window window; int type; };
    for (const Case& c : {Case{RotorScene::View::Tube, RotorScene::TUBE_WINDOW, 3},
                          Case{RotorScene::View::Label, RotorScene::LABEL_WINDOW, 2}}) {
        ASSERT_TRUE(scene.setView(c.view, error));
        Published published;
        ASSERT_TRUE(published.frame);
        // The frame uses the rig's environment and exactly the view's window. The rig's
        // acquisition must return the published pixels and Bayer code unchanged.
        RawImage frame(c.window.width, c.window.height, c.window.firstRow, c.window.firstCol, rig.environment);
        rig.acquire(frame, c.type);
        EXPECT_EQ(*frame.getPixels(), *published.frame->getPixels());
        EXPECT_EQ(frame.getBayer(), published.frame->getBayer());
        ImageEnvironment env;
        // The rig also leaves the acquired frame in its file, and read back that file must equal
        // the published frame too.
        EXPECT_EQ(*RawImage(rig.file, env).getPixels(), *published.frame->getPixels());
    }
    // The rig recorded no faults across both acquisitions.
    EXPECT_TRUE(rig.faults().empty());
}

TEST_F(RotorSceneTest, TheStandardLabelIsFoundByTheLabelAnalysisUnlessItIsTakenOut)
{
    // The preset positions are those of the untilted label the scene draws.
    const SceneTruth truth = CalLabelScene().truth();
    // The seven interface names of a level, in the order each level's positions array is filled.
    const char* const names[7] = {"meniscus", "pltPlasma", "lmPlt", "gransLm", "rbcGrans", "floatBottom", "closure"};
    Cal preset;
    // Builds the preset for three levels of seven interfaces from the scene's truth keys, such as
    // level1.meniscus, so the analysis compares against the label as drawn.
    for (int l = 0; l < 3; ++l)
        for (int k = 0; k < 7; ++k)
            FullCal::levelInterfaces(preset, FullCal::levels(l)).positions[k] =
                float(truth.boundaries.value(QStringLiteral("level%1.%2").arg(l + 1).arg(QLatin1String(names[k]))));

    struct Case { const char* command; FullCal::e_cal_vals outcome; };
    const Case cases[] = {{"view label", FullCal::PASSED}, {"label absent", FullCal::LABEL_NOT_FOUND}};
    for (const Case& c : cases) {
        ASSERT_TRUE(run(QLatin1String(c.command))) << c.command;
        Published p;
        ASSERT_TRUE(p.frame) << c.command;
        EXPECT_EQ(p.frame->getWidth(), 836);
        Cal current;
        // Each check starts from an empty current calibration against the same preset. Taking the
        // label out must turn a pass into LABEL_NOT_FOUND.
        FullCal label(p.frame.get(), current, preset, 44.0, false);
        EXPECT_EQ(label.analyze(), c.outcome) << c.command;
    }
}

TEST_F(RotorSceneTest, LabelEdgesAreDrawnAnewAtEachRestAtTheLabelPositionFromTheSeed)
{
    QList<LabelPose> rendered;
    scene.classes().setLabel([&rendered](const LabelPose& pose, RawImage& frame) {
        rendered.append(pose);
        poseAsPicture(pose, frame);
    });
    // The shifts of one rest at the label position after each command.
    const auto restsAfter = [&](const QString& command, int rests, int counts = RotorScene::LABEL_POSITION) {
        EXPECT_TRUE(run(command)) << command.toStdString();
        QList<std::array<std::array<int, 7>, 3>> shifts;
        for (int i = 0; i < rests; ++i) {
            EXPECT_TRUE(scene.setRotorPosition(RotorScene::TUBE_POSITION, error));
            EXPECT_TRUE(scene.setRotorPosition(counts, error));
            shifts.append(scene.labelPose().edgeShifts);
        }
        return shifts;
    };
    const auto drawn = restsAfter(QStringLiteral("label edges 3 --seed 5"), 4);
    std::set<int> values;
    for (const auto& rest : drawn)
        for (const auto& level : rest)
            for (int shift : level) {
                EXPECT_LE(std::abs(shift), 3);
                values.insert(shift);
            }
    EXPECT_EQ(values.size(), 7u) << "every shift from -3 to 3 turns up in 84 draws";
    // Successive rests draw different shifts, and the renderer's last call received the shifts of
    // the last rest.
    EXPECT_NE(drawn[0], drawn[1]);
    EXPECT_EQ(rendered.last().edgeShifts, drawn.last()) << "the renderer draws the pose of the rest";
    // Issuing the command again restarts the sequence from its seed, and giving no seed behaves as
    // seed 1.
    EXPECT_EQ(restsAfter(QStringLiteral("label edges 3 --seed 5"), 4), drawn) << "the seed repeats the sequence";
    EXPECT_NE(restsAfter(QStringLiteral("label edges 3 --seed 6"), 1).first(), drawn.first());
    EXPECT_EQ(restsAfter(QStringLiteral("label edges 3"), 1), restsAfter(QStringLiteral("label edges 3 --seed 1"), 1));

    // A rest away from the label position draws nothing, even where the camera faces the label;
    // the command itself puts the edges back.
    const QList<std::array<std::array<int, 7>, 3>> none(2);
    for (int counts : {RotorScene::TUBE_POSITION, RotorScene::LABEL_POSITION - 25, RotorScene::LABEL_POSITION + 25,
                       1348}) {
        EXPECT_EQ(restsAfter(QStringLiteral("label edges 2 --seed 9"), 2, counts), none) << counts;
    }
    // At 24 counts from the label position, one count nearer, the rest does draw shifts. A spread
    // of 0 draws only zeros.
    EXPECT_NE(restsAfter(QStringLiteral("label edges 2 --seed 9"), 1, RotorScene::LABEL_POSITION + 24).first(), none.first());
    EXPECT_EQ(restsAfter(QStringLiteral("label edges 0"), 3), (QList<std::array<std::array<int, 7>, 3>>(3)));

    // A missing, non-numeric or negative spread, a spread of 10, and a malformed seed option each
    // fail with a usage message.
    for (const char* bad : {"label edges", "label edges 10", "label edges -1", "label edges two", "label edges 2 --seed",
                            "label edges 2 --seed x", "label edges 2 --sed 4"}) {
        EXPECT_FALSE(run(QLatin1String(bad))) << bad;
        EXPECT_TRUE(error.startsWith(QStringLiteral("usage: "))) << bad;
    }
}

TEST(RotorSceneLabel, AnEdgeShiftMovesThatEdgeOfThatLevelAlone)
{
    const RotorScene::Window w = RotorScene::LABEL_WINDOW;
    ImageEnvironment env;
    RawImage standard(w.width, w.height, w.firstRow, w.firstCol, env);
    RawImage shifted(w.width, w.height, w.firstRow, w.firstCol, env);
    LabelPose pose;
    SceneClasses::standard().label()(pose, standard);
    // Level 2's second band starts 5 columns later.
    pose.edgeShifts[1][4] = 5;
    SceneClasses::standard().label()(pose, shifted);
    const CalLabelScene label;
    // The unshifted column of that edge, taken from the label's own layout.
    const int start = label.levels[1].positions[4];
    std::set<int> rows;
    std::set<int> cols;
    for (int row = 0; row < w.height; ++row)
        for (int col = 0; col < w.width; ++col)
            if (standard.getPixels()->at(row * w.width + col) != shifted.getPixels()->at(row * w.width + col)) {
                rows.insert(row);
                cols.insert(col);
            }
    // The changed pixels must span exactly the five columns from the edge's old place to the one
    // before its new place, start to start + 4.
    ASSERT_FALSE(cols.empty());
    EXPECT_EQ(*cols.begin(), start);
    EXPECT_EQ(*cols.rbegin(), start + 4);
    // The label's height splits into three level strips. Level 2 is the middle one, and the
    // changed rows must lie within it, give or take a row.
    const int third = (label.labelBottom - label.labelTop) / 3;
    EXPECT_GE(*rows.begin(), label.labelTop + third - 1);
    EXPECT_LE(*rows.rbegin(), label.labelTop + 2 * third + 1);
}
