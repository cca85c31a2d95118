// A reference figure for the demosaic: OpenCV's bilinear demosaic of the same frame beside ours,
// both on one core. Built only where OpenCV is installed; nothing else links OpenCV.
#include "ifinder/Image.h"
#include "ifinder/ImageEnvironment.h"
#include "ifinder/RawImage.h"
#include "scene/SceneClasses.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <benchmark/benchmark.h>

namespace {

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

// A rendered spun tube in the tube window, 2592 x 200 twelve-bit sites of a G R / B G mosaic.
struct Frame {
    Frame() : frame(2592, 200, 850, 0, environment)
    {
        qInstallMessageHandler(quiet);
        SceneClasses::standard().tube(QStringLiteral("spun_tube"))->render(7, frame);
    }
    ImageEnvironment environment{44.75};
    RawImage frame;
};

// Ours: stretch and ratio demosaic into three planes of doubles, the planes reused.
void BM_DemosaicOurs(benchmark::State& state)
{
    Frame f;
    Img::Image image;
    for (auto _ : state) {
        image.put_image(&f.frame);
        benchmark::DoNotOptimize(image.getImagePoint(Img::GREEN, 100, 1000));
    }
}
BENCHMARK(BM_DemosaicOurs)->Unit(benchmark::kMillisecond);

// OpenCV's bilinear demosaic of the same sites, 16-bit in and out, the output reused. The sites
// at (1, 1) and (1, 2) are green and blue, OpenCV's "GB" pattern.
void BM_DemosaicOpenCvBilinear(benchmark::State& state)
{
    Frame f;
    cv::setNumThreads(1);
    const cv::Mat mosaic(f.frame.getHeight(), f.frame.getWidth(), CV_16UC1,
                         const_cast<unsigned short*>(f.frame.getPixels()->constData()));
    cv::Mat colour;
    for (auto _ : state) {
        cv::cvtColor(mosaic, colour, cv::COLOR_BayerGB2BGR);
        benchmark::DoNotOptimize(colour.data);
    }
}
BENCHMARK(BM_DemosaicOpenCvBilinear)->Unit(benchmark::kMillisecond);

// The same into three planes of doubles, as ours gives: the demosaic, then the conversion.
void BM_DemosaicOpenCvBilinearToDoubles(benchmark::State& state)
{
    Frame f;
    cv::setNumThreads(1);
    const cv::Mat mosaic(f.frame.getHeight(), f.frame.getWidth(), CV_16UC1,
                         const_cast<unsigned short*>(f.frame.getPixels()->constData()));
    cv::Mat colour;
    cv::Mat doubles;
    std::vector<cv::Mat> planes;
    for (auto _ : state) {
        cv::cvtColor(mosaic, colour, cv::COLOR_BayerGB2BGR);
        colour.convertTo(doubles, CV_64FC3);
        cv::split(doubles, planes);
        benchmark::DoNotOptimize(planes[1].data);
    }
}
BENCHMARK(BM_DemosaicOpenCvBilinearToDoubles)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
