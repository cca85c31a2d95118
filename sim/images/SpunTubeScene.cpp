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

SpunTubeScene::SpunTubeScene()
{
    layers = {
        {QStringLiteral("air"), {3000, 3200, 3100}, 0, QString(), 0},
        {QStringLiteral("plasma"), {3600, 3400, 1800}, 400, QStringLiteral("meniscus"), 8},
        {QStringLiteral("plasmaOnFloat"), {3300, 3100, 1700}, 1100, QStringLiteral("floatTop"), 6},
        {QStringLiteral("platelets"), {3000, 3000, 2400}, 1160, QStringLiteral("plateletsPlasma"), 6},
        {QStringLiteral("lymphMonos"), {2200, 2300, 2300}, 1230, QStringLiteral("lymphMonosPlatelets"), 6},
        {QStringLiteral("granulocytes"), {2600, 2500, 2000}, 1300, QStringLiteral("gransLymphMonos"), 6},
        {QStringLiteral("redCellsOnFloat"), {1800, 500, 400}, 1360, QStringLiteral("rbcGrans"), 6},
        {QStringLiteral("packedCells"), {1500, 350, 300}, 1900, QStringLiteral("floatBottom"), 6},
        {QStringLiteral("closure"), {800, 800, 900}, 2400, QStringLiteral("closure"), 6},
    };
    fillLines = {
        {300, 316, QStringLiteral("fillLine1"), QStringLiteral("fillLine2"), 2},
        {520, 536, QStringLiteral("fillLine3"), QStringLiteral("fillLine4"), 2},
    };
}

Rgb SpunTubeScene::columnColour(int col) const
{
    const double x = col;
    Rgb colour = layers.isEmpty() ? rotorColour : layers.first().colour;
    for (qsizetype i = 1; i < layers.size(); ++i)
        colour = mix(colour, layers[i].colour, rise(x, layers[i].start, layers[i].ramp));
    for (const FillLine& line : fillLines) {
        const double inside = rise(x, line.start, line.ramp) * (1.0 - rise(x, line.end, line.ramp));
        colour = mix(colour, fillLineColour, inside);
    }
    return colour;
}

double SpunTubeScene::rowGain(int row) const
{
    const double half = (tubeBottom - tubeTop) / 2.0;
    const double offset = half > 0 ? (row - centerRow()) / half : 0.0;
    return 1.0 - edgeDrop * std::min(1.0, offset * offset);
}

double SpunTubeScene::tubeShare(int row) const
{
    return rise(row, tubeTop, edgeRamp) * (1.0 - rise(row, tubeBottom + 1, edgeRamp));
}

Rgb SpunTubeScene::colourAt(int row, int col) const
{
    const Rgb tube = columnColour(col);
    const double gain = rowGain(row);
    return mix(rotorColour, Rgb{tube.r * gain, tube.g * gain, tube.b * gain}, tubeShare(row));
}

SceneTruth SpunTubeScene::truth() const
{
    SceneTruth truth;
    truth.kind = QStringLiteral("spunTube");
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
    }
    return truth;
}
