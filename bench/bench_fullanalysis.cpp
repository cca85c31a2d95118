// The whole analysis of a spun tube as the program runs it: raw file to blood count on one core.
#include "ConsoleBatch.h"
#include "cbc/OxelResultSet.h"
#include "ifinder/BoxOInterfaces.h"
#include "ifinder/FullAnalysis.h"
#include "ifinder/ImageEnvironment.h"
#include "ifinder/PlanePool.h"
#include "ifinder/RawImage.h"
#include "scene/SceneClasses.h"

#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

// Reads the stored frame, constructs the analysis on the caller's plane pool and runs full() on
// this thread. Logging is the program's: the analysis's debug lines go to standard error (run
// with 2>/dev/null) through the handler the program installs at start, its log threshold is TRACE.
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

// The program's path over many drawn tubes: 100 human and 100 porcine spun tubes, rendered once; each
// iteration analyses the next of them with a fresh analysis on the caller's plane pool, on this
// thread. Counters: the median and the 99th percentile of the single analyses in milliseconds.
void BM_FullAnalysisDrawnTubes(benchmark::State& state)
{
    constexpr quint32 SEEDS = 100;
    ImageEnvironment environment{44.75};
    std::vector<std::unique_ptr<RawImage>> frames;
    for (const char* name : {"spun_tube", "porcine_tube"})
        for (quint32 seed = 1; seed <= SEEDS; ++seed) {
            frames.push_back(std::make_unique<RawImage>(2592, 200, 850, 0, environment));
            SceneClasses::standard().tube(QLatin1String(name))->render(seed, *frames.back());
        }
    OxelResultSet results{QStringLiteral("SampleData")};
    BoxOInterfaces interfaces;
    Img::PlanePool pool;
    std::vector<double> milliseconds;
    size_t next = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        {
            ImageEnvironment analysisEnvironment{44.75};
            FullAnalysis analysis(frames[next].get(), interfaces, results, analysisEnvironment, &pool);
            benchmark::DoNotOptimize(analysis.full());
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        milliseconds.push_back(took.count() * 1000.0);
        next = (next + 1) % frames.size();
    }
    std::sort(milliseconds.begin(), milliseconds.end());
    const auto at = [&](double share) { return milliseconds[size_t(share * double(milliseconds.size() - 1))]; };
    state.counters["median_ms"] = at(0.5);
    state.counters["p99_ms"] = at(0.99);
}
BENCHMARK(BM_FullAnalysisDrawnTubes)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(600);

}  // namespace

// Console output as the program sets it up at start.
int main(int argc, char** argv)
{
    ConsoleBatch::installMessageHandler();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
