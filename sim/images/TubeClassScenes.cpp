// The tube classes besides the spun tube, built from the same layout parameters.
#include "images/TubeClassScenes.h"

#include <algorithm>

namespace {

// The spun tube with the given layers in place of its own.
SpunTubeScene withLayers(const SpunTubeParams& params, const QString& kind, int tubeCheck,
                         QList<SpunTubeScene::Layer> layers)
{
    SpunTubeScene scene(params);
    scene.kind = kind;
    scene.tubeCheck = tubeCheck;
    scene.layers = std::move(layers);
    return scene;
}

Rgb scaled(const Rgb& colour, double factor)
{
    return Rgb{colour.r * factor, colour.g * factor, colour.b * factor};
}

}  // namespace

SpunTubeScene unspunTubeScene(const SpunTubeParams& p)
{
    // Mixed blood lets through mostly red light, a little brighter than the red cells beside the
    // float of a spun tube.
    const Rgb wholeBlood = scaled(p.redCellsOnFloat, 1.45);
    return withLayers(p, QStringLiteral("unspunTube"), 1,
                      {{QStringLiteral("air"), p.air, 0, QString(), 0},
                       {QStringLiteral("wholeBlood"), wholeBlood, p.meniscus, QStringLiteral("meniscus"), p.layerRamp},
                       {QStringLiteral("closure"), p.closureColour, p.closure, QStringLiteral("closure"), p.layerRamp}});
}

SpunTubeScene floatNotDescendedScene(const SpunTubeParams& p)
{
    // Without the float beside them the cells pack into the full bore: the red cells below the
    // float's place and a thin buffy coat. The plasma keeps at least 880 columns, the stretch by
    // which the analysis knows the float stayed up.
    const int floatEnd = p.meniscus + p.floatLength;
    const int buffy = 12;
    const int cells = std::max(p.floatBottom() - 25, floatEnd + 880 + buffy);
    return withLayers(
        p, QStringLiteral("floatNotDescended"), 7,
        {{QStringLiteral("air"), p.air, 0, QString(), 0},
         {QStringLiteral("float"), p.floatBody, p.meniscus, QStringLiteral("meniscus"), p.floatRamp},
         {QStringLiteral("plasma"), p.plasma, floatEnd, QStringLiteral("floatBottom"), p.layerRamp},
         {QStringLiteral("buffyCoat"), p.lymphMono, cells - buffy, QStringLiteral("buffyCoat"), p.layerRamp},
         {QStringLiteral("packedCells"), p.packedCells, cells, QStringLiteral("packedCells"), p.layerRamp},
         {QStringLiteral("closure"), p.closureColour, p.closure, QStringLiteral("closure"), p.layerRamp}});
}

SpunTubeScene referenceTubeScene(const SpunTubeParams& p)
{
    // The fluorescent dye glows green; red and blue stay well below two thirds of it. The tube
    // ends at its closure, as every tube does.
    SpunTubeScene scene = withLayers(
        p, QStringLiteral("referenceTube"), 2,
        {{QStringLiteral("fluorescent"), Rgb{p.floatBody.r * 1.4, p.plasma.g, p.floatBody.b * 2.2}, 0, QString(), 0},
         {QStringLiteral("closure"), p.closureColour, p.closure, QStringLiteral("closure"), p.layerRamp}});
    scene.fillLines.clear();
    return scene;
}

SpunTubeScene porcineTubeScene(const SpunTubeParams& p)
{
    SpunTubeScene scene(p);
    scene.kind = QStringLiteral("porcineTube");
    qsizetype lymphMonos = -1;
    for (qsizetype i = 0; i < scene.layers.size(); ++i)
        if (scene.layers[i].name == QLatin1String("lymphMonos"))
            lymphMonos = i;
    for (qsizetype i = lymphMonos; i < scene.layers.size(); ++i) {
        SpunTubeScene::Layer& layer = scene.layers[i];
        if (layer.name == QLatin1String("lymphMonos") || layer.name == QLatin1String("granulocytes") ||
            layer.name == QLatin1String("redCellsOnFloat"))
            layer.start += p.controlBand;
    }
    scene.layers[lymphMonos].boundary = QStringLiteral("controlLymphMonos");
    scene.layers.insert(lymphMonos, {QStringLiteral("controlBand"), p.control, p.lymphMonosStart(),
                                     QStringLiteral("plateletsControl"), p.layerRamp});
    return scene;
}
