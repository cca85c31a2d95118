// Building an analysis's image from a rendered spun tube: fresh planes each time, pooled planes, and the demosaic alone.
#include "cbc/OxelResultSet.h"
#include "ifinder/BoxOInterfaces.h"
#include "ifinder/FullAnalysis.h"
#include "ifinder/Image.h"
#include "ifinder/ImageEnvironment.h"
#include "ifinder/PlanePool.h"
#include "ifinder/RawImage.h"
#include "scene/SceneClasses.h"

#include <benchmark/benchmark.h>

namespace {

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

// The records and a rendered full frame of the tube window, as the sample run keeps them.
struct Bench {
    Bench() : frame(2592, 200, 850, 0, environment)
    {
        qInstallMessageHandler(quiet);
        SceneClasses::standard().tube(QStringLiteral("spun_tube"))->render(7, frame);
    }
    ImageEnvironment environment{44.75};
    BoxOInterfaces interfaces;
    OxelResultSet results{QStringLiteral("sample")};
    RawImage frame;
};

// An analysis constructed and destroyed per frame, its planes allocated afresh each time.
void BM_AnalysisFreshPlanes(benchmark::State& state)
{
    Bench bench;
    for (auto _ : state) {
        FullAnalysis analysis(&bench.frame, bench.interfaces, bench.results, bench.environment);
        benchmark::DoNotOptimize(analysis.image.getImagePoint(Img::GREEN, 100, 1000));
    }
}
BENCHMARK(BM_AnalysisFreshPlanes)->Unit(benchmark::kMillisecond);

// The same, the planes taken from the caller's pool and given back.
void BM_AnalysisPooledPlanes(benchmark::State& state)
{
    Bench bench;
    Img::PlanePool pool;
    for (auto _ : state) {
        FullAnalysis analysis(&bench.frame, bench.interfaces, bench.results, bench.environment, &pool);
        benchmark::DoNotOptimize(analysis.image.getImagePoint(Img::GREEN, 100, 1000));
    }
}
BENCHMARK(BM_AnalysisPooledPlanes)->Unit(benchmark::kMillisecond);

// The stretch and demosaic of a full frame into planes already in place.
void BM_DemosaicReusedPlanes(benchmark::State& state)
{
    Bench bench;
    Img::Image image;
    for (auto _ : state) {
        image.put_image(&bench.frame);
        benchmark::DoNotOptimize(image.getImagePoint(Img::GREEN, 100, 1000));
    }
}
BENCHMARK(BM_DemosaicReusedPlanes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
