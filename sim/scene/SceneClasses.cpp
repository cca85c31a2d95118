// The renderers the scene in the rotor can show: tube classes by name and the calibration label.
#include "scene/SceneClasses.h"

#include "ifinder/RawImage.h"
#include "images/CalLabelScene.h"
#include "images/EmptyRotorScene.h"
#include "images/SceneRenderer.h"
#include "images/SpunTubeScene.h"
#include "platform/sim/SimFrameStore.h"

#include <cmath>

namespace {

// The sensor noise of every frame the rotor shows, in 12-bit units; the seed draws it.
constexpr double ROTOR_NOISE_SIGMA = 4;

// A renderer class drawn by SceneRenderer into the frame's window.
template <typename SceneType>
TubeRender rendered()
{
    return [](quint32 seed, RawImage& frame) {
        RenderOptions options;
        options.noiseSigma = ROTOR_NOISE_SIGMA;
        options.seed = seed;
        options.firstRow = frame.getFirstRow();
        options.firstCol = frame.getFirstCol();
        SceneType scene;
        scene.width = frame.getWidth();
        scene.height = frame.getHeight();
        SceneRenderer::render(scene, options, frame);
    };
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
    classes.addTube(QStringLiteral("spun_tube"), rendered<SpunTubeScene>());
    classes.addTube(QStringLiteral("empty_rotor"), rendered<EmptyRotorScene>());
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
