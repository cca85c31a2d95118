// Reading a full raw image file with its digest check, and demosaicing a full frame.
#include "ifinder/Image.h"
#include "ifinder/ImageEnvironment.h"
#include "ifinder/RawImage.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr short WIDTH = 2592;
constexpr short HEIGHT = 200;

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

// A full frame with some structure, so the demosaic divides real numbers.
void fillFrame(RawImage& frame)
{
    frame.clear();
    for (int r = 0; r < HEIGHT; ++r)
        for (int c = 0; c < WIDTH; ++c)
            frame.append((unsigned short)(200 + (c * 7 + r * 13) % 3000 + ((c + r) & 1) * 300));
    frame.setBayer(RawImage::gr);
}

void BM_ReadRawFileWithDigest(benchmark::State& state)
{
    qInstallMessageHandler(quiet);
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/frame.raw");
    ImageEnvironment env;
    RawImage frame(WIDTH, HEIGHT, 0, 0, env);
    fillFrame(frame);
    if (!frame.writeFile(path)) {
        state.SkipWithError("could not write the frame");
        return;
    }
    for (auto _ : state) {
        ImageEnvironment readEnv;
        RawImage image(path, readEnv);
        benchmark::DoNotOptimize(image.getPixels()->constData());
    }
    state.SetBytesProcessed(state.iterations() * qint64(WIDTH) * HEIGHT * 2);
}
BENCHMARK(BM_ReadRawFileWithDigest)->Unit(benchmark::kMillisecond);

// As an analysis does it: a new image for each frame.
void BM_PutImageFreshImage(benchmark::State& state)
{
    qInstallMessageHandler(quiet);
    ImageEnvironment env;
    RawImage frame(WIDTH, HEIGHT, 0, 0, env);
    fillFrame(frame);
    for (auto _ : state) {
        Img::Image image;
        image.put_image(&frame);
        benchmark::DoNotOptimize(image.getImagePoint(Img::RED, 100, 1000));
    }
}
BENCHMARK(BM_PutImageFreshImage)->Unit(benchmark::kMillisecond);

// The same image filled again: the planes are already allocated.
void BM_PutImageReusedImage(benchmark::State& state)
{
    qInstallMessageHandler(quiet);
    ImageEnvironment env;
    RawImage frame(WIDTH, HEIGHT, 0, 0, env);
    fillFrame(frame);
    Img::Image image;
    for (auto _ : state) {
        image.put_image(&frame);
        benchmark::DoNotOptimize(image.getImagePoint(Img::RED, 100, 1000));
    }
}
BENCHMARK(BM_PutImageReusedImage)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
