// A rendered spun tube, classified by the tube check, with its landmark finders driven in the order
// and with the windows the interface search gives them.
#pragma once

#include "images/SceneRenderer.h"
#include "images/SpunTubeParams.h"
#include "images/SpunTubeScene.h"

#include "cbc/OxelResultSet.h"
#include "ifinder/BoxOInterfaces.h"
#include "ifinder/FullAnalysis.h"
#include "ifinder/ImageEnvironment.h"
#include "ifinder/RawImage.h"
#include "ifinder/TubeCheck.h"
#include "ifinder/interfaces/Closure.h"
#include "ifinder/interfaces/FillLineEdges.h"
#include "ifinder/interfaces/FloatBottom.h"
#include "ifinder/interfaces/FloatTop.h"
#include "ifinder/interfaces/Meniscus.h"

#include <QtGlobal>

#include <cmath>
#include <memory>

// One frame of a spun tube in the tube window, with the analysis of it. The scene may be adjusted
// before render() to provoke a finder's failure.
struct LandmarkTube {
    explicit LandmarkTube(const SpunTubeParams& params, quint32 seed = 1)
        : params(params), scene(params), seed(seed), frame(2592, 200, 850, 0, environment)
    {
    }

    void render()
    {
        RenderOptions options;
        options.noiseSigma = params.noiseSigma;
        options.seed = seed;
        options.firstRow = frame.getFirstRow();
        options.firstCol = frame.getFirstCol();
        truth = SceneRenderer::render(scene, options, frame);
        analysis = std::make_unique<FullAnalysis>(&frame, interfaces, results, environment);
    }

    // Renders and classifies; true for a spun tube, whose finders' windows are then placed.
    bool classify()
    {
        render();
        return analysis->tubeCheck->start() == TubeCheck::SPUN;
    }

    // Without the tube check: the centre row and the windows the tube check would give, from the
    // drawn layout.
    void placeFromLayout()
    {
        interfaces.centerRow.set(scene.centerRow());
        FullAnalysis& a = *analysis;
        a.floatTop->setWindow(short(params.floatTop - 100), short(params.floatTop + 20));
        a.topRisingFillLine->setWindow(short(params.fillLineEdge(2) - 20), short(params.fillLineEdge(2) + 20));
        a.topFallingFillLine->setWindow(short(params.fillLineEdge(2) - 60), short(params.fillLineEdge(2) - 20));
        a.bottomRisingFillLine->setWindow(short(params.fillLineEdge(4) - 20), short(params.fillLineEdge(4) + 20));
        a.bottomFallingFillLine->setWindow(short(params.fillLineEdge(4) - 60), short(params.fillLineEdge(4) - 20));
    }

    bool findFloatTop() { return analysis->floatTop->findInterface(analysis.get()); }
    void findFillLines()
    {
        analysis->topFallingFillLine->findInterface(analysis.get());
        analysis->topRisingFillLine->findInterface(analysis.get());
        analysis->bottomFallingFillLine->findInterface(analysis.get());
        analysis->bottomRisingFillLine->findInterface(analysis.get());
    }
    bool findMeniscus() { return analysis->meniscus->findInterface(analysis.get()); }

    // What the buffy-coat window search records: the tube's centre row at the platelet landmark
    // column, truncated, and that column.
    void putBuffyCentre()
    {
        const int column = params.plateletsStart();
        const double angle = params.skewDegrees * M_PI / 180.0;
        const double half = scene.height / 2.0;
        const double row = half + (scene.centerRow() - half - (column - scene.width / 2.0) * std::sin(angle)) /
                                      std::cos(angle);
        interfaces.buffyCenterRow.set(double(int(row)));
        analysis->buffyCenterColumn = short(column);
    }
    bool findFloatBottom() { return analysis->floatBottom->findInterface(analysis.get()); }
    // The search tightens the closure window to start 50 columns past the float bottom.
    bool findClosure()
    {
        Closure& closure = *analysis->closure;
        closure.setWindowTightest(short(int(interfaces.floatBottom.get()) + 50), short(analysis->image.get_NumCol() - 1));
        return closure.findInterface(analysis.get());
    }

    // Every finder in the search's order; false at the first one that fails.
    bool findAll()
    {
        if (!findFloatTop())
            return false;
        findFillLines();
        if (!findMeniscus())
            return false;
        putBuffyCentre();
        return findFloatBottom() && findClosure();
    }

    bool hasError(OxelResultSet::errors id) const { return results.getError(id) && results.getError(id)->active(); }

    SpunTubeParams params;
    SpunTubeScene scene;
    quint32 seed;
    ImageEnvironment environment{44.75};
    BoxOInterfaces interfaces;
    OxelResultSet results{QStringLiteral("sample")};
    RawImage frame;
    SceneTruth truth;
    std::unique_ptr<FullAnalysis> analysis;
};
