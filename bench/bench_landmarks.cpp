// Timing of the landmark finders on a full rendered frame of a spun tube, windows as the search sets them.
#include "../tests/ifinder/LandmarkTube.h"

#include "Log.h"

#include <QtGlobal>

#include <benchmark/benchmark.h>

namespace {

// Times each landmark finder on one shared tube that is classified once. Before a benchmark runs,
// every finder's window is put back to its classified value, and the finders that come earlier in
// the search order each run once, so the timed finder starts from the state the full search would
// give it. Inside the timing loop, the float-bottom and closure windows, the patches and the
// meniscus report are reset on every iteration, so each repeat starts from the same inputs. The
// discard handler and the OFF log level keep Qt and log output out of the timings.
void discard(QtMsgType, const QMessageLogContext&, const QString&) {}

// The default tube, classified once; each finder's windows are put back before every search.
struct Prepared {
    Prepared() : tube(SpunTubeParams::typical())
    {
        qInstallMessageHandler(discard);
        Log::Instance()->setLogLevel(QStringLiteral("OFF"));
        // The result decides whether any benchmark runs. The windows are read after
        // classification, so restoreWindows returns to the classified windows.
        classified = tube.classify();
        for (Interface* f : finders())
            windows.push_back({f->windowStart, f->windowEnd});
    }
    // restoreWindows pairs this list with the saved windows by index, so the order must stay the
    // same in both places.
    std::vector<Interface*> finders()
    {
        FullAnalysis& a = *tube.analysis;
        return {a.floatTop.get(),          a.topFallingFillLine.get(),    a.topRisingFillLine.get(),
                a.bottomFallingFillLine.get(), a.bottomRisingFillLine.get(), a.floatBottom.get(),
                a.closure.get()};
    }
    void restoreWindows()
    {
        const std::vector<Interface*> all = finders();
        for (size_t i = 0; i < all.size(); ++i) {
            all[i]->windowStart = windows[i].first;
            all[i]->windowEnd = windows[i].second;
        }
    }
    LandmarkTube tube;
    bool classified = false;
    std::vector<std::pair<short, short>> windows;
};

Prepared& prepared()
{
    // Built and classified on first use, then shared by every benchmark in the process.
    static Prepared p;
    return p;
}

// One finder's search after the ones before it in the search order have run once.
template <typename Search>
void time(benchmark::State& state, int before, Search search)
{
    Prepared& p = prepared();
    if (!p.classified) {
        state.SkipWithError("the default tube was not classified as spun");
        return;
    }
    LandmarkTube& t = p.tube;
    // An earlier benchmark may have left the windows changed, so they are put back first.
    p.restoreWindows();
    // `before` counts the steps that precede the timed finder. For example, BM_FloatBottom passes
    // 3, which runs float top, the fill lines, the meniscus and the buffy centre, but not float
    // bottom.
    if (before >= 1)
        t.findFloatTop();
    if (before >= 2)
        t.findFillLines();
    if (before >= 3) {
        t.findMeniscus();
        t.putBuffyCentre();
    }
    if (before >= 4)
        t.findFloatBottom();
    // Read after the earlier steps have run, so every iteration restores the window they left.
    const auto floatBottomWindow = std::make_pair(t.analysis->floatBottom->windowStart, t.analysis->floatBottom->windowEnd);
    for (auto _ : state) {
        t.analysis->floatBottom->windowStart = floatBottomWindow.first;
        t.analysis->floatBottom->windowEnd = floatBottomWindow.second;
        Closure& closure = *t.analysis->closure;
        // Sets the closure window to the last 276 columns. For a 2592-column image that is columns
        // 2316 to 2591.
        closure.windowStart = short(t.analysis->image.get_NumCol() - 276);
        closure.windowEnd = short(t.analysis->image.get_NumCol() - 1);
        t.analysis->patches.clear();
        t.analysis->meniscusReport.clear();
        benchmark::DoNotOptimize(search(t));
    }
}

void BM_FloatTop(benchmark::State& state)
{
    time(state, 0, [](LandmarkTube& t) { return t.findFloatTop(); });
}
BENCHMARK(BM_FloatTop)->Unit(benchmark::kMicrosecond);

void BM_FourFillLineEdges(benchmark::State& state)
{
    time(state, 1, [](LandmarkTube& t) {
        // The lambda returns true so DoNotOptimize has a value to hold.
        t.findFillLines();
        return true;
    });
}
BENCHMARK(BM_FourFillLineEdges)->Unit(benchmark::kMicrosecond);

void BM_Meniscus(benchmark::State& state)
{
    time(state, 2, [](LandmarkTube& t) { return t.findMeniscus(); });
}
BENCHMARK(BM_Meniscus)->Unit(benchmark::kMicrosecond);

void BM_FloatBottom(benchmark::State& state)
{
    time(state, 3, [](LandmarkTube& t) { return t.findFloatBottom(); });
}
BENCHMARK(BM_FloatBottom)->Unit(benchmark::kMicrosecond);

void BM_Closure(benchmark::State& state)
{
    time(state, 4, [](LandmarkTube& t) { return t.findClosure(); });
}
BENCHMARK(BM_Closure)->Unit(benchmark::kMicrosecond);

void BM_AllFiveInSearchOrder(benchmark::State& state)
{
    time(state, 0, [](LandmarkTube& t) {
        // Reset on every iteration so each pass starts with the float top not yet found.
        t.analysis->floatTop->found = false;
        return t.findAll();
    });
}
BENCHMARK(BM_AllFiveInSearchOrder)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
