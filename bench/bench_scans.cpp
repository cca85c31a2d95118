// Timing of the finder base's scans on a full camera frame.
#include "ifinder/Image.h"
#include "ifinder/Interface.h"
#include "ifinder/RawImage.h"

#include <QtGlobal>

#include <benchmark/benchmark.h>

namespace {
// A full 2592 x 200 frame with varied values, demosaiced once.
Img::Image& fullFrame()
{
    static Img::Image* image = [] {
        qSetMessagePattern(QString());
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        std::vector<std::vector<short>> buffer(2592, std::vector<short>(200));
        for (int c = 0; c < 2592; ++c)
            for (int r = 0; r < 200; ++r)
                buffer[size_t(c)][size_t(r)] = short(300 + (r * 37 + c * 101) % 3500);
        auto* built = new Img::Image;
        built->put_image(buffer, short(RawImage::gr));
        return built;
    }();
    return *image;
}

// The pipeline's whole-length scan around the centre row.
void BM_getScanFullLength(benchmark::State& state)
{
    Img::Image& image = fullFrame();
    for (auto _ : state)
        benchmark::DoNotOptimize(Interface::getScan(0, 2591, image, 100));
}
BENCHMARK(BM_getScanFullLength)->Unit(benchmark::kMicrosecond);

// One finder's chunk loop: 71 rows in chunks of 10 over a 300-column window.
void BM_getRowScanChunkLoop(benchmark::State& state)
{
    Img::Image& image = fullFrame();
    for (auto _ : state)
        for (int first = 65; first < 135; first += 10)
            benchmark::DoNotOptimize(Interface::getRowScan(1200, 1499, image, short(first), 10));
}
BENCHMARK(BM_getRowScanChunkLoop)->Unit(benchmark::kMicrosecond);

// A profile across the tube.
void BM_centerScan(benchmark::State& state)
{
    Img::Image& image = fullFrame();
    for (auto _ : state)
        benchmark::DoNotOptimize(Interface::centerScan(1500, 4, image));
}
BENCHMARK(BM_centerScan)->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
