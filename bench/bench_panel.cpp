// The front panel's latency: from the program's band packet on the I/O board's link to the LCD
// drawn on the page's canvas in headless chromium (p50, p99 and the worst, in milliseconds).
#include "machine/link/LinkFixture.h"
#include "panel/HeadlessChromium.h"
#include "panel/PanelRig.h"

#include "Log.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

constexpr int BANDS = 300;
// Long enough apart that each band is its own update on the page.
constexpr int GAP_MS = 15;

double epochMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void BM_BandToCanvas(benchmark::State& state)
{
    if (HeadlessChromium::program().isEmpty()) {
        state.SkipWithError("no chromium installed");
        return;
    }
    for (auto _ : state) {
        PanelRig rig;
        ProgramLink program{QStringLiteral("sio")};
        HeadlessChromium browser;
        if (!rig.listening || !program.connected || !browser.open(rig.url(), 1400, 1000)
            || !browser.waitUntil(QStringLiteral("window.panel && panel.frames > 0"))) {
            state.SkipWithError("the panel or the browser did not start");
            return;
        }
        // Each frame the page takes is stamped as it is drawn (the page counts it just before), with the band's number from
        // its first two bytes.
        browser.evaluate(QStringLiteral(
            "window.stamps = []; let count = panel.frames;"
            "Object.defineProperty(panel, 'frames', { get: () => count, set: (v) => { count = v;"
            " stamps.push([performance.timeOrigin + performance.now(),"
            " panel.plane1[0] << 8 | panel.plane1[1]]); } }); true"));
        std::vector<double> sent(BANDS);
        for (int i = 0; i < BANDS; ++i) {
            QByteArray band = littleEndianWords({0, 20, 0, 8});
            band.append(char(i >> 8)).append(char(i & 0xFF));
            band.append(QByteArray(8 * SimLcdScreen::BYTES_PER_ROW - 2, char(0x55 + i)));
            sent[size_t(i)] = epochMs();
            program.send(SimLcd::PLANE1_BAND, band);
            QTest::qWait(GAP_MS);
        }
        browser.waitUntil(QStringLiteral("stamps.length && stamps[stamps.length - 1][1] === %1").arg(BANDS - 1), 10000);
        const QJsonArray stamps = browser.evaluate(QStringLiteral("stamps")).toArray();
        std::vector<double> latencies;
        for (const QJsonValue& stamp : stamps) {
            const int band = stamp[1].toInt();
            if (band >= 0 && band < BANDS)
                latencies.push_back(stamp[0].toDouble() - sent[size_t(band)]);
        }
        if (latencies.empty()) {
            state.SkipWithError("no frame reached the page");
            return;
        }
        std::sort(latencies.begin(), latencies.end());
        auto at = [&](double quantile) { return latencies[size_t(quantile * double(latencies.size() - 1))]; };
        state.counters["frames"] = double(latencies.size());
        state.counters["p50_ms"] = at(0.5);
        state.counters["p99_ms"] = at(0.99);
        state.counters["max_ms"] = latencies.back();
    }
}
BENCHMARK(BM_BandToCanvas)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    dprintfInit();
    QTemporaryDir root;
    PathRoot::setRoot(root.path());
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
