// The renderers the scene in the rotor can show: tube classes by name and the calibration label.
#include "scene/SceneClasses.h"

#include "ifinder/RawImage.h"
#include "images/CalLabelScene.h"
#include "images/CalRodScene.h"
#include "images/EmptyRotorScene.h"
#include "images/SceneRenderer.h"
#include "images/SpunTubeScene.h"
#include "images/TubeClassScenes.h"
#include "platform/sim/SimFrameStore.h"

#include <cmath>

namespace {

// The sensor noise of every frame the rotor shows, in 12-bit units; the seed draws it.
constexpr double ROTOR_NOISE_SIGMA = 4;

void renderInto(Scene& scene, quint32 seed, double noiseSigma, RawImage& frame)
{
    RenderOptions options;
    options.noiseSigma = noiseSigma;
    options.seed = seed;
    options.firstRow = frame.getFirstRow();
    options.firstCol = frame.getFirstCol();
    scene.width = frame.getWidth();
    scene.height = frame.getHeight();
    SceneRenderer::render(scene, options, frame);
}

// A renderer class drawn by SceneRenderer into the frame's window.
template <typename SceneType>
TubeRender rendered()
{
    return [](quint32 seed, RawImage& frame) {
        SceneType scene;
        renderInto(scene, seed, ROTOR_NOISE_SIGMA, frame);
    };
}

// A tube class whose layout, noise and exposure the seed draws; every class drawn from the same
// seed has the same layer parameters.
TubeRender drawnTube(SpunTubeScene (*build)(const SpunTubeParams&))
{
    return [build](quint32 seed, RawImage& frame) {
        const SpunTubeParams params = SpunTubeParams::draw(seed);
        SpunTubeScene scene = build(params);
        renderInto(scene, seed, params.noiseSigma, frame);
    };
}

SpunTubeScene spunTubeScene(const SpunTubeParams& params)
{
    return SpunTubeScene(params);
}

// The calibration label in its pose; with the label taken out, the window reads as the sensor's
// background, as pixels outside any scene do.
void renderLabel(const LabelPose& pose, RawImage& frame)
{
    if (!pose.present) {
        for (int i = 0; i < frame.getWidth() * frame.getHeight(); ++i)
            frame.append(SimFrameStore::BACKGROUND);
        frame.setBayer(RawImage::bayerForWindow(frame.getFirstRow(), frame.getFirstCol()));
        return;
    }
    CalLabelScene label;
    label.tiltDegrees = pose.tiltDegrees;
    for (int level = 0; level < 3; ++level)
        for (int k = 0; k < 7; ++k)
            label.levels[level].positions[k] += pose.edgeShifts[level][k];
    // A shift along the tube moves the label along the image columns.
    label.colOffset = int(std::lround(pose.shiftMm * label.ppm));
    RenderOptions options;
    options.noiseSigma = ROTOR_NOISE_SIGMA;
    options.firstRow = frame.getFirstRow();
    options.firstCol = frame.getFirstCol();
    options.ppm = label.ppm;
    SceneRenderer::render(label, options, frame);
}

}  // namespace

SceneClasses SceneClasses::standard()
{
    SceneClasses classes;
    classes.addTube(QStringLiteral("spun_tube"), drawnTube(spunTubeScene));
    classes.addTube(QStringLiteral("unspun_tube"), drawnTube(unspunTubeScene), QStringLiteral("spun_tube"));
    classes.addTube(QStringLiteral("float_not_descended"), drawnTube(floatNotDescendedScene),
                    QStringLiteral("spun_tube"));
    classes.addTube(QStringLiteral("reference_tube"), drawnTube(referenceTubeScene));
    classes.addTube(QStringLiteral("porcine_tube"), drawnTube(porcineTubeScene));
    classes.addTube(QStringLiteral("empty_rotor"), rendered<EmptyRotorScene>());
    classes.addTube(QStringLiteral("cal_rod"), rendered<CalRodScene>());
    classes.setLabel(renderLabel);
    return classes;
}

void SceneClasses::addTube(const QString& name, TubeRender render, const QString& spunClass)
{
    m_tubes.insert(name, Tube{std::move(render), spunClass});
}

const SceneClasses::Tube* SceneClasses::tube(const QString& name) const
{
    const auto it = m_tubes.constFind(name);
    return it == m_tubes.cend() ? nullptr : &*it;
}
