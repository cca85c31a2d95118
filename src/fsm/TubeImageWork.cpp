// What the tube check and analysis machines share about a tube's frame and its analysis.
#include "fsm/TubeImageWork.h"

#include "Log.h"
#include "Oxel.h"
#include "Tools.h"
#include "fsm/DeferredRelease.h"
#include "ifinder/FullAnalysis.h"
#include "ifinder/RawImage.h"
#include "machine/OxelCamera.h"
#include "machine/SystemInfo.h"
#include "machine/config/Config.h"
#include "platform/PathRoot.h"

namespace TubeImageWork {

// The result is plain concatenation: no separator is added after `dir`, so `dir` must end with its
// own, and the stamp is the date as yyMMdd followed directly by the time as hhmmss, twelve digits
// with no separator before the sample ID.
QString copyName(const Oxel& oxel, const QString& dir, const QString& suffix)
{
    const SampleData& sample = oxel.sampleData;
    QString name = dir;
    // The flag defaults to false; when it is set, the serial number and stamp are left out and the
    // name is only dir, sample ID and suffix.
    if (!oxel.config->booleanValue(QStringLiteral("lab.tdStampAsSID"), false))
        name += Tools::safeFileName(oxel.systemInfo->serialNumber) + QLatin1Char('_') +
                sample.startTime.toString(QStringLiteral("yyMMdd")) + sample.startTime.toString(QStringLiteral("hhmmss"));
    name += Tools::safeFileName(sample.sampleID) + suffix;
    return name;
}

void releaseAnalysis(std::unique_ptr<PoolTask<int>>& task, std::unique_ptr<FullAnalysis>& analysis,
                     const std::shared_ptr<Img::PlanePool>& planePool)
{
    // With neither an analysis nor a task, nothing is queued, even when a plane pool is given.
    if (!analysis && !task)
        return;
    // The analysis and the task go into one holding, so the analysis cannot be freed while the
    // task, which reads it through a raw pointer, may still be running.
    DeferredRelease::shared().release(
        DeferredRelease::Holding().afterTask(std::move(task)).own(std::move(analysis)).own(planePool));
}

void releaseImage(std::unique_ptr<RawImage>& image, OxelCamera* camera)
{
    // A null image queues nothing.
    if (image)
        DeferredRelease::shared().release(DeferredRelease::Holding().afterCamera(camera).own(std::move(image)));
}

void useStoredFrame(Oxel& oxel, const QString& useKey, const QString& fileKey, const QString& defaultFile,
                    std::unique_ptr<RawImage>& image)
{
    if (!oxel.config->booleanValue(useKey, false))
        return;
    const QString file = oxel.config->stringValue(fileKey, defaultFile);
    LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("Using tube image file: %1").arg(file));
    // The old frame is handed off before the assignment below, so the assignment never destroys a
    // frame the camera may still be filling.
    releaseImage(image, oxel.camera);
    image = std::make_unique<RawImage>(PathRoot::map(file), oxel.sampleData.imgEnvironment);
}

void startAnalysis(Oxel& oxel, RawImage* image, const std::shared_ptr<Img::PlanePool>& planePool,
                   const std::function<int(FullAnalysis&)>& run, std::unique_ptr<FullAnalysis>& analysis,
                   std::unique_ptr<PoolTask<int>>& task)
{
    SampleData& sample = oxel.sampleData;
    // The analysis gets only the pool's raw pointer; the caller's shared pointer keeps the pool
    // alive, which is why releaseAnalysis also takes the pool.
    analysis = std::make_unique<FullAnalysis>(image, sample.interfaces, sample.cbcResults, sample.imgEnvironment,
                                              planePool.get());
    // The lambda captures this raw pointer, so the analysis must outlive the task.
    FullAnalysis* running = analysis.get();
    // `run` is captured by value; an empty `run` falls back to full(), and the task's int is
    // whichever of the two returned.
    task = std::make_unique<PoolTask<int>>(runOnPool([running, run] { return run ? run(*running) : running->full(); }));
}

}  // namespace TubeImageWork
