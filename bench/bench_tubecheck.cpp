// Timing of the tube classification of a spun tube, the analysis image already built.
#include "../tests/ifinder/SyntheticTubes.h"

#include "Log.h"
#include "ifinder/TubeCheck.h"

#include <QtGlobal>

#include <benchmark/benchmark.h>

namespace {

void discard(QtMsgType, const QMessageLogContext&, const QString&) {}

// The classification as the worker runs it, at the given log level; the debug output goes
// nowhere so only building the lines is timed, not the terminal.
void classify(benchmark::State& state, const QString& level)
{
    qInstallMessageHandler(discard);
    Log::Instance()->setLogLevel(level);
    SyntheticTubes::TubeLayout layout = SyntheticTubes::SpunTube().layout();
    layout.background = {250, 250, 250};
    layout.noiseSigma = 10;
    SyntheticTubes::TubeAnalysis tube(layout);
    qInstallMessageHandler(discard);
    for (auto _ : state) {
        const int result = tube.analysis->tCheck();
        if (result != FullAnalysis::ANALYZE)
            state.SkipWithError("the spun tube was not classified as spun");
        benchmark::DoNotOptimize(result);
    }
}

void BM_tCheckSpunTubeDefaultLog(benchmark::State& state)
{
    classify(state, QStringLiteral("TRACE"));
}
BENCHMARK(BM_tCheckSpunTubeDefaultLog)->Unit(benchmark::kMillisecond);

void BM_tCheckSpunTubeLogOff(benchmark::State& state)
{
    classify(state, QStringLiteral("OFF"));
}
BENCHMARK(BM_tCheckSpunTubeLogOff)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
