// The layout of a spun human blood tube as parameters, with their ranges and a seeded draw.
#include "images/SpunTubeParams.h"

#include <algorithm>
#include <random>

int SpunTubeParams::fillLineEdge(int index) const
{
    const int first = closure - fillLineFromClosure;
    switch (index) {
    case 1: return first;
    case 2: return first + fillLineWidth;
    case 3: return first + fillLineSpacing;
    default: return first + fillLineSpacing + fillLineWidth;
    }
}

SpunTubeParams SpunTubeParams::draw(quint32 seed)
{
    std::mt19937 random(seed);
    auto whole = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    auto real = [&](double low, double high) { return std::uniform_real_distribution<double>(low, high)(random); };
    auto vary = [&](Rgb& colour) {
        colour.r *= real(0.95, 1.05);
        colour.g *= real(0.95, 1.05);
        colour.b *= real(0.95, 1.05);
    };

    SpunTubeParams p;
    p.closure = whole(2365, 2480);
    p.meniscus = p.closure - whole(2120, std::min(2300, p.closure - 150));
    p.floatTop = p.closure - whole(1050, 1250);
    p.floatLength = whole(846, 860);
    p.plasmaOnFloat = whole(70, 95);
    p.platelets = whole(35, 55);
    p.lymphMonos = whole(28, 45);
    p.granulocytes = whole(32, 50);
    p.fillLineFromClosure = whole(1845, 1895);
    p.fillLineWidth = whole(40, 50);
    p.fillLineSpacing = whole(165, 195);
    for (Rgb* colour : {&p.air, &p.plasma, &p.fillLine, &p.floatBody, &p.platelet, &p.lymphMono, &p.granulocyte,
                        &p.redCellsOnFloat, &p.packedCells, &p.closureColour, &p.rotor})
        vary(*colour);
    // The buffy-coat step takes the steepest rise of (R/G)²(R−G+B) for the lymph-mono/granulocyte
    // edge: the red cells beside the float must stay well below the granulocytes on it.
    auto exp = [](const Rgb& c) { return (c.r / c.g) * (c.r / c.g) * (c.r - c.g + c.b); };
    while (exp(p.redCellsOnFloat) > 0.6 * exp(p.granulocyte))
        p.redCellsOnFloat.r *= 0.97;
    p.layerRamp = real(2, 4);
    p.floatRamp = real(3, 6);
    p.gransRamp = real(6, 9);
    p.tubeTop = whole(28, 34);
    p.tubeHeight = whole(134, 139);
    p.edgeDrop = real(0.15, 0.25);
    p.edgeRamp = real(2, 4);
    p.skewDegrees = real(-0.1, 0.1);
    p.exposure = real(0.8, 1.0);
    p.noiseSigma = real(0, 6);
    // Drawn last, so the same seed keeps every other parameter.
    p.controlBand = whole(12, 20);
    vary(p.control);
    return p;
}
