// Renders a scene into a raw camera frame and file, and checks what it wrote against its truth.
#pragma once

#include "images/Scene.h"
#include "images/SceneTruth.h"

#include <QImage>
#include <QString>
#include <QStringList>

class RawImage;
namespace Img {
class Image;
}

// Options of one rendering: seeded noise, the sensor window's origin (which sets the Bayer
// code), and the environment written into the file's header.
struct RenderOptions {
    double noiseSigma = 0;  // standard deviation in 12-bit units of the frame
    quint32 seed = 1;
    short firstRow = 0;
    short firstCol = 0;
    double ppm = 44.75;
    QString dateText = QStringLiteral("240101120000");
};

// Turns a scene into a Bayer frame of 12-bit values, by default with its brightest value exactly
// 3900 so the analysis image takes it unstretched, or with a fixed exposure, and writes it as a raw
// image file with its truth.
class SceneRenderer {
public:
    static constexpr unsigned short BRIGHTEST = 3900;

    // Fills the frame (emptied first; its size is the scene's) and returns the scene's truth in
    // the frame's units: band colours scaled like the pixels.
    static SceneTruth render(const Scene& scene, const RenderOptions& options, RawImage& frame);

    // Reads the raw file back and compares it with the rendered frame and the truth: header,
    // pixels, brightest value (3900 unless rendered with an exposure), and the colours of the bands (or the rotor's structure rows) as
    // the analysis image shows them, stretched as it stretches them; a spun tube (human or porcine)
    // also against the analysis's rules for one (SpunTubeRules). Returns the problems found; empty when it all agrees.
    static QStringList verify(const QString& rawPath, const RawImage& rendered, const SceneTruth& truth);

    // Writes basePath + ".raw", ".truth.json" and ".png" and verifies them; returns the problems.
    static QStringList writeScene(const Scene& scene, const RenderOptions& options, const QString& basePath);

    // An 8-bit picture of the analysis image for a person to look at, and the same as a PNG file.
    static QImage preview(const Img::Image& image);
    static bool writePreview(const Img::Image& image, const QString& path);
};
