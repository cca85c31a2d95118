// Scene classes of a tube standing skewed in the rotor, for tests of the skew handling.
#pragma once

#include "ifinder/RawImage.h"
#include "images/SceneRenderer.h"
#include "images/SpunTubeParams.h"
#include "images/SpunTubeScene.h"
#include "images/TubeClassScenes.h"
#include "scene/SceneClasses.h"

#include <QString>

namespace SkewedTube {

inline const QString SPUN = QStringLiteral("skewed_spun_tube");
inline const QString UNSPUN = QStringLiteral("skewed_unspun_tube");
// Turned well beyond what the closure finder accepts (a slope of 0.02, about 1.15 degrees).
constexpr double DEGREES = 2.0;

// The drawn tube of the seed, built by `build` and turned by `degrees`.
inline TubeRender turned(SpunTubeScene (*build)(const SpunTubeParams&), double degrees)
{
    return [build, degrees](quint32 seed, RawImage& frame) {
        SpunTubeParams params = SpunTubeParams::draw(seed);
        params.skewDegrees = degrees;
        SpunTubeScene scene = build(params);
        scene.width = frame.getWidth();
        scene.height = frame.getHeight();
        RenderOptions options;
        options.noiseSigma = params.noiseSigma;
        options.seed = seed;
        options.firstRow = frame.getFirstRow();
        options.firstCol = frame.getFirstCol();
        SceneRenderer::render(scene, options, frame);
    };
}

// Adds the skewed spun tube and its unspun form, which a spin turns into it.
inline void addTo(SceneClasses& classes, double degrees = DEGREES)
{
    classes.addTube(SPUN, turned([](const SpunTubeParams& p) { return SpunTubeScene(p); }, degrees));
    classes.addTube(UNSPUN, turned(unspunTubeScene, degrees), SPUN);
}

}  // namespace SkewedTube
