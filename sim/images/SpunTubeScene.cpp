// A spun blood tube in the rotor: separated layers along the tube, brightest at its centre row.
#include "images/SpunTubeScene.h"

#include <algorithm>
#include <cmath>

namespace {

// 0 before the edge, 1 after it, a linear ramp of `ramp` columns between, half-way at `edge`.
double rise(double x, double edge, double ramp)
{
    if (ramp <= 0)
        return x >= edge ? 1.0 : 0.0;
    return std::clamp((x - edge) / ramp + 0.5, 0.0, 1.0);
}

Rgb mix(const Rgb& a, const Rgb& b, double t)
{
    return Rgb{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

}  // namespace

SpunTubeScene::SpunTubeScene() : SpunTubeScene(SpunTubeParams::typical()) {}

SpunTubeScene::SpunTubeScene(const SpunTubeParams& p)
    : fillLineColour(p.fillLine),
      rotorColour(p.rotor),
      tubeTop(p.tubeTop),
      tubeBottom(p.tubeTop + p.tubeHeight - 1),
      edgeRamp(p.edgeRamp),
      edgeDrop(p.edgeDrop),
      skewDegrees(p.skewDegrees)
{
    exposure = p.exposure;
    // The ramps centre on each boundary, so a layer starting at column s reaches its colour by
    // s + ramp / 2; the float's ramp ends on its first column. The platelets' and red cells' edges
    // bound the buffy window: sharper than drawn here, their demosaic spikes of (R/G)² outgrow the
    // lymph-mono steps the buffy-coat step and the granulocyte/lymph-mono finder look for.
    layers = {
        {QStringLiteral("air"), p.air, 0, QString(), 0},
        {QStringLiteral("plasma"), p.plasma, p.meniscus, QStringLiteral("meniscus"), p.layerRamp},
        {QStringLiteral("plasmaOnFloat"), p.floatBody, p.floatTop, QStringLiteral("floatTop"), p.floatRamp},
        {QStringLiteral("platelets"), p.platelet, p.plateletsStart(), QStringLiteral("plateletsPlasma"), p.layerRamp + 1},
        {QStringLiteral("lymphMonos"), p.lymphMono, p.lymphMonosStart(), QStringLiteral("lymphMonosPlatelets"),
         p.layerRamp},
        {QStringLiteral("granulocytes"), p.granulocyte, p.granulocytesStart(), QStringLiteral("gransLymphMonos"),
         p.gransRamp},
        {QStringLiteral("redCellsOnFloat"), p.redCellsOnFloat, p.redCellsStart(), QStringLiteral("rbcGrans"),
         std::max(p.layerRamp + 2, p.gransRamp)},
        {QStringLiteral("packedCells"), p.packedCells, p.floatBottom(), QStringLiteral("floatBottom"), p.layerRamp},
        {QStringLiteral("closure"), p.closureColour, p.closure, QStringLiteral("closure"), p.layerRamp},
    };
    fillLines = {
        {p.fillLineEdge(1), p.fillLineEdge(2), QStringLiteral("fillLine1"), QStringLiteral("fillLine2"), p.layerRamp},
        {p.fillLineEdge(3), p.fillLineEdge(4), QStringLiteral("fillLine3"), QStringLiteral("fillLine4"), p.layerRamp},
    };
}

Rgb SpunTubeScene::columnColour(double x) const
{
    Rgb colour = layers.isEmpty() ? rotorColour : layers.first().colour;
    for (qsizetype i = 1; i < layers.size(); ++i)
        colour = mix(colour, layers[i].colour, rise(x, layers[i].start, layers[i].ramp));
    for (const FillLine& line : fillLines) {
        const double inside = rise(x, line.start, line.ramp) * (1.0 - rise(x, line.end, line.ramp));
        colour = mix(colour, fillLineColour, inside);
    }
    return colour;
}

double SpunTubeScene::rowGain(double row) const
{
    const double half = (tubeBottom - tubeTop) / 2.0;
    const double offset = half > 0 ? (row - centerRow()) / half : 0.0;
    return 1.0 - edgeDrop * std::min(1.0, offset * offset);
}

double SpunTubeScene::tubeShare(double row) const
{
    return rise(row, tubeTop, edgeRamp) * (1.0 - rise(row, tubeBottom + 1, edgeRamp));
}

Rgb SpunTubeScene::colourAt(int row, int col) const
{
    // Position along (u) and across (v) the turned tube, about the frame's centre.
    const double angle = skewDegrees * M_PI / 180.0;
    const double dx = col - width / 2.0;
    const double dy = row - height / 2.0;
    const double u = width / 2.0 + dx * std::cos(angle) - dy * std::sin(angle);
    const double v = height / 2.0 + dx * std::sin(angle) + dy * std::cos(angle);
    const Rgb tube = columnColour(u);
    const double gain = rowGain(v);
    return mix(rotorColour, Rgb{tube.r * gain, tube.g * gain, tube.b * gain}, tubeShare(v));
}

SceneTruth SpunTubeScene::truth() const
{
    SceneTruth truth;
    truth.kind = kind;
    truth.tubeCheck = tubeCheck;
    truth.skew = skewDegrees;
    truth.width = width;
    truth.height = height;
    truth.rows[QStringLiteral("tubeTop")] = tubeTop;
    truth.rows[QStringLiteral("tubeBottom")] = tubeBottom;
    truth.rows[QStringLiteral("centerRow")] = int(centerRow());
    for (qsizetype i = 0; i < layers.size(); ++i) {
        const Layer& layer = layers[i];
        if (!layer.boundary.isEmpty())
            truth.boundaries[layer.boundary] = layer.start;
        const int last = i + 1 < layers.size() ? layers[i + 1].start - 1 : width - 1;
        truth.bands.append(TruthBand{layer.name, layer.start, last, layer.colour});
    }
    for (const FillLine& line : fillLines) {
        truth.boundaries[line.falling] = line.start;
        truth.boundaries[line.rising] = line.end;
        truth.bands.append(TruthBand{line.falling, line.start, line.end - 1, fillLineColour});
    }
    return truth;
}
