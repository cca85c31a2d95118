// A reference figure for the demosaic: OpenCV's bilinear demosaic of the same frame beside ours,
// both on one core. Built only where OpenCV is installed; nothing else links OpenCV.
#include "ifinder/Image.h"
#include "ifinder/ImageEnvironment.h"
#include "ifinder/RawImage.h"
#include "scene/SceneClasses.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <vector>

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
    // The same sites for OpenCV, on one core. The sites at (1, 1) and (1, 2) are green and blue,
    // OpenCV's "GB" pattern.
    cv::Mat mosaic() const
    {
        cv::setNumThreads(1);
        return cv::Mat(frame.getHeight(), frame.getWidth(), CV_16UC1,
                       const_cast<unsigned short*>(frame.getPixels()->constData()));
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

// OpenCV's bilinear demosaic of the same sites, 16-bit in and out, the output reused.
void BM_DemosaicOpenCvBilinear(benchmark::State& state)
{
    Frame f;
    const cv::Mat mosaic = f.mosaic();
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
    const cv::Mat mosaic = f.mosaic();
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

// Both in turn on the same frame, each iteration timing ours and then OpenCV's 16-bit demosaic, so
// a busy machine slows both alike. Counters: each one's median in milliseconds and the median of
// the iterations' quotients of ours over OpenCV's.
void BM_DemosaicOursBesideOpenCv(benchmark::State& state)
{
    Frame f;
    const cv::Mat mosaic = f.mosaic();
    cv::Mat colour;
    Img::Image image;
    std::vector<double> ours, theirs, quotients;
    const auto millisecondsOf = [](const auto& work) {
        const auto start = std::chrono::steady_clock::now();
        work();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    for (auto _ : state) {
        ours.push_back(millisecondsOf([&] {
            image.put_image(&f.frame);
            benchmark::DoNotOptimize(image.getImagePoint(Img::GREEN, 100, 1000));
        }));
        theirs.push_back(millisecondsOf([&] {
            cv::cvtColor(mosaic, colour, cv::COLOR_BayerGB2BGR);
            benchmark::DoNotOptimize(colour.data);
        }));
        quotients.push_back(ours.back() / theirs.back());
    }
    const auto median = [](std::vector<double>& values) {
        std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
        return values[values.size() / 2];
    };
    state.counters["ours_ms"] = median(ours);
    state.counters["opencv_ms"] = median(theirs);
    state.counters["ours_over_opencv"] = median(quotients);
}
BENCHMARK(BM_DemosaicOursBesideOpenCv)->Unit(benchmark::kMillisecond)->Iterations(2000);

}  // namespace

BENCHMARK_MAIN();
