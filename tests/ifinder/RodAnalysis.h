// A tube image analysis built on a rendered scene, and clean starts of the rod's error record.
#pragma once

#include "images/CalRodScene.h"
#include "images/SceneRenderer.h"

#include "cbc/OxelResultSet.h"
#include "ifinder/BoxOInterfaces.h"
#include "ifinder/CalrodAnalyzer.h"
#include "ifinder/FullAnalysis.h"
#include "ifinder/ImageEnvironment.h"
#include "ifinder/RawImage.h"

#include <QtGlobal>

#include <memory>

// Tests start each rod analysis from the record the program begins with.
class CalrodAnalyzerTestAccess {
public:
    static void resetErrorRecord() { CalrodAnalyzer::error = CalrodAnalyzer::CalRodError(); }
};

// One rendered frame and the analysis of it, with the records it writes, at the environment's
// scale `ppm`.
struct RenderedAnalysis {
    explicit RenderedAnalysis(const Scene& scene, const RenderOptions& options = RenderOptions(), double ppm = 44.75)
        : environment(ppm), frame(short(scene.width), short(scene.height), options.firstRow, options.firstCol, environment)
    {
        truth = SceneRenderer::render(scene, options, frame);
        analysis = std::make_unique<FullAnalysis>(&frame, interfaces, results, environment);
    }

    ImageEnvironment environment;
    BoxOInterfaces interfaces;
    OxelResultSet results{QStringLiteral("sample")};
    RawImage frame;
    SceneTruth truth;
    std::unique_ptr<FullAnalysis> analysis;
};

// A rod's analysis. The environment's scale (44.0) is deliberately none of the rods' scales.
struct RodAnalysis : RenderedAnalysis {
    explicit RodAnalysis(const Scene& scene, const RenderOptions& options = RenderOptions())
        : RenderedAnalysis(scene, options, 44.0)
    {
    }

    CalrodAnalyzer analyzer() { return CalrodAnalyzer(analysis.get()); }
};

// Silences Qt's debug output (the analysis narrates every row) while it lives.
class QuietDebug {
public:
    QuietDebug() : previous(qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {})) {}
    ~QuietDebug() { qInstallMessageHandler(previous); }

private:
    QtMessageHandler previous;
};
