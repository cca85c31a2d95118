// A rendered spun tube classified by the analysis, ready for its interface search.
#pragma once

#include "DebugCapture.h"

#include "images/SceneRenderer.h"
#include "images/SpunTubeParams.h"
#include "images/SpunTubeScene.h"

#include "cbc/OxelResultSet.h"
#include "ifinder/BoxOInterfaces.h"
#include "ifinder/FullAnalysis.h"
#include "ifinder/ImageEnvironment.h"
#include "ifinder/RawImage.h"
#include "ifinder/interfaces/Closure.h"
#include "ifinder/interfaces/ControlLm.h"
#include "ifinder/interfaces/FillLineEdges.h"
#include "ifinder/interfaces/FloatBottom.h"
#include "ifinder/interfaces/FloatTop.h"
#include "ifinder/interfaces/GransLm.h"
#include "ifinder/interfaces/LmPlt.h"
#include "ifinder/interfaces/Meniscus.h"
#include "ifinder/interfaces/PltControl.h"
#include "ifinder/interfaces/PltPlasma.h"
#include "ifinder/interfaces/RbcGrans.h"

#include <QtGlobal>

#include <algorithm>
#include <memory>

// One frame of a tube scene in the tube window and its analysis. The result set is built under
// the errorControl given, so a test states whether the catalogue's terminal flags hold.
struct RenderedSearchTube {
    RenderedSearchTube(const SpunTubeScene& scene, double noiseSigma, quint32 seed, const QString& errorControl)
        : scene(scene), frame(2592, 200, 850, 0, environment)
    {
        OxelResultSet::errorControl = errorControl;
        results = std::make_unique<OxelResultSet>(QStringLiteral("sample"));
        RenderOptions options;
        options.noiseSigma = noiseSigma;
        options.seed = seed;
        options.firstRow = frame.getFirstRow();
        options.firstCol = frame.getFirstCol();
        truth = SceneRenderer::render(scene, options, frame);
        analysis = std::make_unique<FullAnalysis>(&frame, interfaces, *results, environment);
    }
    RenderedSearchTube(const SpunTubeParams& params, quint32 seed, const QString& errorControl = QStringLiteral("FULL"))
        : RenderedSearchTube(softRedCellEdge(SpunTubeScene(params), params), params.noiseSigma, seed, errorControl)
    {
    }

    // The scene with the granulocytes' blur also into the red cells where that is wider: the
    // demosaic of a sharper edge (four columns and less) can overshoot the squared colour ratios
    // there enough to outdo the LM-to-granulocyte rise the buffy-coat step looks for.
    static SpunTubeScene softRedCellEdge(SpunTubeScene scene, const SpunTubeParams& params)
    {
        for (SpunTubeScene::Layer& layer : scene.layers)
            if (layer.boundary == QLatin1String("rbcGrans"))
                layer.ramp = std::max(layer.ramp, params.gransRamp);
        return scene;
    }

    bool hasError(OxelResultSet::errors id) const { return results->getError(id) && results->getError(id)->active(); }

    DebugCapture debug;
    SpunTubeScene scene;
    ImageEnvironment environment{44.75};
    BoxOInterfaces interfaces;
    std::unique_ptr<OxelResultSet> results;
    RawImage frame;
    SceneTruth truth;
    std::unique_ptr<FullAnalysis> analysis;
};
