// Rendered human and porcine tubes set up for the buffy-coat finders as the search sequence sets
// them up: record rows, float bottom, tube type, windows and landmark columns from the truth.
#pragma once

#include "DebugCapture.h"

#include "cbc/OxelResultSet.h"
#include "ifinder/BoxOInterfaces.h"
#include "ifinder/FullAnalysis.h"
#include "ifinder/ImageEnvironment.h"
#include "ifinder/RawImage.h"
#include "ifinder/TubeCheck.h"
#include "ifinder/interfaces/ControlLm.h"
#include "ifinder/interfaces/GransLm.h"
#include "ifinder/interfaces/LmPlt.h"
#include "ifinder/interfaces/PltControl.h"
#include "ifinder/interfaces/PltPlasma.h"
#include "ifinder/interfaces/RbcGrans.h"
#include "images/SceneRenderer.h"
#include "images/SpunTubeParams.h"
#include "images/TubeClassScenes.h"

#include <algorithm>
#include <memory>

namespace BuffyTubes {

// The middle column of a truth band.
inline short middleOf(const SceneTruth& truth, const QString& name)
{
    for (const TruthBand& band : truth.bands)
        if (band.name == name)
            return short((band.first + band.last) / 2);
    return -1;
}

// One rendered tube whose record and finder windows are placed from its truth; the finders are
// the analysis's own.
struct BuffyTube {
    BuffyTube(const Scene& scene, double noiseSigma, quint32 seed) : frame(2592, 200, 850, 0, environment)
    {
        RenderOptions options;
        options.noiseSigma = noiseSigma;
        options.seed = seed;
        options.firstRow = 850;
        truth = SceneRenderer::render(scene, options, frame);
        analysis = std::make_unique<FullAnalysis>(&frame, interfaces, results, environment);
        porcine = truth.boundaries.contains(QStringLiteral("plateletsControl"));
        // The tube check places the platelet/plasma and red cell/granulocyte windows first.
        tubeCheck = analysis->tubeCheck->start();
        placeWindows();
    }

    double boundary(const char* name) const { return truth.boundaries.value(QLatin1String(name), -1); }

    // The record and windows as the search sequence leaves them before it runs the buffy finders.
    void placeWindows()
    {
        FullAnalysis& a = *analysis;
        interfaces.tubeTop.set(truth.rows.value(QStringLiteral("tubeTop")));
        interfaces.tubeBottom.set(truth.rows.value(QStringLiteral("tubeBottom")));
        interfaces.buffyCenterRow.set(truth.rows.value(QStringLiteral("centerRow")));
        interfaces.floatBottom.set(boundary("floatBottom"));
        interfaces.tubeType = porcine ? BoxOInterfaces::PORCINE : BoxOInterfaces::HUMAN_BLOOD;
        const short start = short(std::max(int(boundary("floatTop")) + 15, int(a.pltPlasma->windowStart)));
        const short end = short(std::min(int(boundary("floatBottom")) - 20, int(a.rbcGrans->windowEnd)));
        plats = middleOf(truth, QStringLiteral("platelets"));
        lms = middleOf(truth, QStringLiteral("lymphMonos"));
        grans = middleOf(truth, QStringLiteral("granulocytes"));
        a.rbcGrans->setWindowTightest(grans, short(end - 10));
        for (Interface* finder : {static_cast<Interface*>(a.bottomOfLms.get()), static_cast<Interface*>(a.topOfGrans.get()),
                                  static_cast<Interface*>(a.lmPlt.get())}) {
            finder->setWindow(start, end);
            finder->setInPG(plats, lms, grans);
        }
        a.pltPlasma->setWindow(start, plats);
        if (porcine) {
            const short control = middleOf(truth, QStringLiteral("controlBand"));
            a.pltControl->setWindow(plats, short(control + 1));
            a.controlLm->setWindow(short(control - 1), lms);
        }
    }

    DebugCapture debug;
    ImageEnvironment environment{44.75};
    BoxOInterfaces interfaces;
    OxelResultSet results{QStringLiteral("sample")};
    RawImage frame;
    SceneTruth truth;
    std::unique_ptr<FullAnalysis> analysis;
    bool porcine = false;
    int tubeCheck = -1;
    short plats = -1;
    short lms = -1;
    short grans = -1;
};

}  // namespace BuffyTubes
