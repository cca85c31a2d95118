// The whole analysis of a spun tube as the program runs it: raw file to blood count on one core.
#include "cbc/OxelResultSet.h"
#include "ifinder/BoxOInterfaces.h"
#include "ifinder/FullAnalysis.h"
#include "ifinder/ImageEnvironment.h"
#include "ifinder/PlanePool.h"
#include "ifinder/RawImage.h"
#include "scene/SceneClasses.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Reads the stored frame, constructs the analysis on the caller's plane pool and runs full() on
// this thread. Logging stays the program's default: the analysis's debug lines go to standard
// error (run with 2>/dev/null), its log threshold is TRACE.
void BM_FullAnalysisFromRawFile(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("spun_tube.raw"));
    {
        ImageEnvironment environment{44.75};
        RawImage frame(2592, 200, 850, 0, environment);
        SceneClasses::standard().tube(QStringLiteral("spun_tube"))->render(7, frame);
        if (!frame.writeFile(path)) {
            state.SkipWithError("cannot write the raw file");
            return;
        }
    }
    OxelResultSet results{QStringLiteral("SampleData")};
    BoxOInterfaces interfaces;
    Img::PlanePool pool;
    int code = -1;
    for (auto _ : state) {
        ImageEnvironment environment;
        RawImage frame(path, environment);
        FullAnalysis analysis(&frame, interfaces, results, environment, &pool);
        code = analysis.full();
        benchmark::DoNotOptimize(code);
    }
    state.counters["code"] = code;
    state.counters["HCT"] = results.getResult(OxelResultSet::HCT)->get();
}
BENCHMARK(BM_FullAnalysisFromRawFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
