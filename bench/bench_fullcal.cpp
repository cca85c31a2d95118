// Timing of one calibration-label check: image construction and the whole label analysis.
#include "Log.h"
#include "ifinder/Cal.h"
#include "ifinder/FullCal.h"
#include "ifinder/ImageEnvironment.h"
#include "ifinder/RawImage.h"
#include "images/CalLabelScene.h"
#include "images/SceneRenderer.h"

#include <QtGlobal>

#include <benchmark/benchmark.h>

namespace {

// The standard label frame with a little noise, rendered once.
RawImage& labelFrame()
{
    static ImageEnvironment env(44.0);
    static RawImage* frame = [] {
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        Log::Instance()->setLogLevel(QStringLiteral("OFF"));
        const CalLabelScene scene;
        auto* built = new RawImage(short(scene.width), short(scene.height), 0, 0, env);
        RenderOptions options;
        options.noiseSigma = 8;
        SceneRenderer::render(scene, options, *built);
        return built;
    }();
    return *frame;
}

// What the label check machine's worker does per image: build the image, analyse, correct.
void BM_labelCheck(benchmark::State& state)
{
    RawImage& frame = labelFrame();
    Cal preset;
    for (auto _ : state) {
        Cal current;
        FullCal label(&frame, current, preset, 44.0, false);
        benchmark::DoNotOptimize(label.analyze());
        benchmark::DoNotOptimize(label.recommendedEncoderCorrection());
    }
}
BENCHMARK(BM_labelCheck)->Unit(benchmark::kMillisecond);

// The analysis alone on an image already built.
void BM_labelAnalyzeOnly(benchmark::State& state)
{
    RawImage& frame = labelFrame();
    Cal preset;
    Cal current;
    FullCal label(&frame, current, preset, 44.0, false);
    for (auto _ : state)
        benchmark::DoNotOptimize(label.analyze());
}
BENCHMARK(BM_labelAnalyzeOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
