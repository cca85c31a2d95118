// What the tube check and analysis machines share about a tube's frame and its analysis.
#include "fsm/TubeImageWork.h"

#include "Oxel.h"
#include "Tools.h"
#include "fsm/DeferredRelease.h"
#include "ifinder/FullAnalysis.h"
#include "ifinder/RawImage.h"
#include "machine/OxelCamera.h"
#include "machine/SystemInfo.h"
#include "machine/config/Config.h"

namespace TubeImageWork {

QString copyName(const Oxel& oxel, const QString& dir, const QString& suffix)
{
    const SampleData& sample = oxel.sampleData;
    QString name = dir;
    if (!oxel.config->booleanValue(QStringLiteral("lab.tdStampAsSID"), false))
        name += Tools::safeFileName(oxel.systemInfo->serialNumber) + QLatin1Char('_') +
                sample.startTime.toString(QStringLiteral("yyMMdd")) + sample.startTime.toString(QStringLiteral("hhmmss"));
    name += Tools::safeFileName(sample.sampleID) + suffix;
    return name;
}

void releaseAnalysis(std::unique_ptr<PoolTask<int>>& task, std::unique_ptr<FullAnalysis>& analysis,
                     const std::shared_ptr<Img::PlanePool>& planePool)
{
    if (!analysis && !task)
        return;
    DeferredRelease::shared().release(
        DeferredRelease::Holding().afterTask(std::move(task)).own(std::move(analysis)).own(planePool));
}

void releaseImage(std::unique_ptr<RawImage>& image, OxelCamera* camera)
{
    if (image)
        DeferredRelease::shared().release(DeferredRelease::Holding().afterCamera(camera).own(std::move(image)));
}

}  // namespace TubeImageWork
