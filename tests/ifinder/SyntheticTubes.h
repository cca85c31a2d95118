// Tube frames built in code for the tube check: one colour per column band, shaded across the tube.
#pragma once

#include "DebugCapture.h"

#include "cbc/OxelResultSet.h"
#include "ifinder/BoxOInterfaces.h"
#include "ifinder/FullAnalysis.h"
#include "ifinder/ImageEnvironment.h"
#include "ifinder/RawImage.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace SyntheticTubes {

struct Colour {
    double r = 0, g = 0, b = 0;
};

// Columns from `start` on take `colour`, up to the next band's start; a band with a ramp blends
// linearly from the previous colour over its first `ramp` columns.
struct Band {
    int start;
    Colour colour;
    int ramp = 0;
};

// A tube lying across the rows tubeTop..tubeBottom on a constant background, its colour set per
// column by the bands and shaded by a gentle peak at the centre row, so that the cross profile's
// maximum lies inside the tube. The centre row's shade is 1: the frame's brightest value is the
// brightest band value, which is kept at 3900 or below 1560 so the analysis image keeps the values.
struct TubeLayout {
    int width = 2592;
    int height = 200;
    int tubeTop = 33;
    int tubeBottom = 167;
    double shadeDrop = 0.05;
    Colour background{100, 100, 100};
    std::vector<Band> bands;
    double noiseSigma = 0;
    quint32 seed = 1;

    double centre() const { return (tubeTop + tubeBottom) / 2.0; }

    double shade(int row) const
    {
        const double half = (tubeBottom - tubeTop) / 2.0;
        const double offset = (row - centre()) / half;
        return 1.0 - shadeDrop * offset * offset;
    }

    std::vector<Colour> columnColours() const
    {
        std::vector<Colour> colours(size_t(width), background);
        Colour previous = background;
        for (size_t i = 0; i < bands.size(); ++i) {
            const int end = i + 1 < bands.size() ? bands[i + 1].start : width;
            const Band& band = bands[i];
            for (int c = std::max(band.start, 0); c < std::min(end, width); ++c) {
                const double t = band.ramp > 0 ? std::min(1.0, double(c - band.start + 1) / (band.ramp + 1)) : 1.0;
                colours[size_t(c)] = Colour{previous.r + t * (band.colour.r - previous.r),
                                            previous.g + t * (band.colour.g - previous.g),
                                            previous.b + t * (band.colour.b - previous.b)};
            }
            previous = band.colour;
        }
        return colours;
    }

    // A gr mosaic: even rows green at even columns and red at odd ones, odd rows blue at even
    // columns and green at odd ones.
    void render(RawImage& frame) const
    {
        const std::vector<Colour> colours = columnColours();
        std::mt19937 random(seed);
        std::normal_distribution<double> noise(0.0, 1.0);
        frame.clear();
        for (int r = 0; r < height; ++r) {
            const bool inTube = r >= tubeTop && r <= tubeBottom;
            const double gain = inTube ? shade(r) : 1.0;
            for (int c = 0; c < width; ++c) {
                const Colour& colour = inTube ? colours[size_t(c)] : background;
                const bool green = (r % 2) == (c % 2);
                double value = (green ? colour.g : (r % 2 == 0 ? colour.r : colour.b)) * gain;
                if (noiseSigma > 0)
                    value += noiseSigma * noise(random);
                frame.append((unsigned short)std::clamp(std::lround(value), 0L, 3900L));
            }
        }
        frame.setBayer(RawImage::gr);
    }
};

// Plasma, fill lines, float, buffy coat, red cells and closure of a spun tube, each band's
// start and colour as the tube check's rules expect them.
struct SpunTube {
    int air = 200;
    int fillLine1 = 520;
    int fillLine2 = 700;
    int fillLineWidth = 45;
    int floatTop = 1200;
    int platelets = 1280;
    int lymphMonos = 1325;
    int grans = 1360;
    int redOnFloat = 1400;
    int packedCells = 2053;
    int closure = 2390;
    Colour airColour{150, 150, 150};
    Colour plasma{2300, 2700, 1200};
    Colour fillLine{700, 800, 400};
    Colour floatColour{500, 550, 300};
    Colour plateletColour{1900, 2000, 1800};
    Colour lymphMonoColour{1000, 1200, 1400};
    Colour gransColour{2400, 1600, 1000};
    Colour redOnFloatColour{700, 350, 200};
    Colour packedColour{1200, 300, 150};
    Colour closureColour{3000, 3900, 3000};

    TubeLayout layout() const
    {
        TubeLayout tube;
        tube.bands = {{0, airColour},
                      {air, plasma},
                      {fillLine1, fillLine},
                      {fillLine1 + fillLineWidth, plasma},
                      {fillLine2, fillLine},
                      {fillLine2 + fillLineWidth, plasma},
                      {floatTop - 4, floatColour, 4},
                      {platelets, plateletColour},
                      {lymphMonos, lymphMonoColour},
                      {grans, gransColour, 6},
                      {redOnFloat, redOnFloatColour},
                      {packedCells, packedColour},
                      {closure, closureColour}};
        return tube;
    }

    // A tube drawn at random within the ranges the tube check accepts: fill level, fill lines,
    // float position, layer widths and colours.
    static SpunTube random(std::mt19937& rng)
    {
        auto uniform = [&rng](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
        auto scale = [&rng](Colour c, double spread) {
            std::uniform_real_distribution<double> f(1.0 - spread, 1.0 + spread);
            return Colour{c.r * f(rng), c.g * f(rng), c.b * f(rng)};
        };
        SpunTube t;
        const int shift = uniform(-40, 40);
        t.air = 200 + uniform(-20, 20);
        t.fillLine1 = 520 + uniform(-10, 10);
        t.fillLine2 = t.fillLine1 + 180 + uniform(-10, 10);
        t.fillLineWidth = uniform(35, 50);
        t.floatTop = 1200 + shift;
        t.platelets = t.floatTop + uniform(70, 90);
        t.lymphMonos = t.platelets + uniform(30, 60);
        t.grans = t.lymphMonos + uniform(25, 50);
        t.redOnFloat = t.grans + uniform(30, 60);
        t.packedCells = t.floatTop + 853 + uniform(-10, 10);
        t.closure = t.packedCells + uniform(300, 400);
        t.plasma = scale(t.plasma, 0.05);
        t.plateletColour = scale(t.plateletColour, 0.05);
        t.lymphMonoColour = scale(t.lymphMonoColour, 0.05);
        t.gransColour = scale(t.gransColour, 0.05);
        t.redOnFloatColour = scale(t.redOnFloatColour, 0.1);
        t.packedColour = scale(t.packedColour, 0.1);
        return t;
    }
};

// One frame and its analysis, with the records the analysis writes. Debug output is collected.
struct TubeAnalysis {
    explicit TubeAnalysis(const TubeLayout& layout)
        : frame(short(layout.width), short(layout.height), 0, 0, environment)
    {
        layout.render(frame);
        analysis = std::make_unique<FullAnalysis>(&frame, interfaces, results, environment);
    }

    DebugCapture debug;
    ImageEnvironment environment{44.75};
    BoxOInterfaces interfaces;
    OxelResultSet results{QStringLiteral("sample")};
    RawImage frame;
    std::unique_ptr<FullAnalysis> analysis;
};

}  // namespace SyntheticTubes
