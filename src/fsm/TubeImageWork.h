// What the tube check and analysis machines share about a tube's frame and its analysis.
#pragma once

#include "PoolTask.h"

#include <QString>

#include <memory>

class FullAnalysis;
class Oxel;
class OxelCamera;
class RawImage;
namespace Img {
class PlanePool;
}

namespace TubeImageWork {

// The path of a copy of the sample's frame: `dir`, then (unless the time stamp stands for the
// sample ID) the serial number and the run's start stamp, then the sample ID and `suffix`; the
// serial number and sample ID reduced to file-name characters.
QString copyName(const Oxel& oxel, const QString& dir, const QString& suffix);

// Hands the analysis, its task and the plane pool it draws on to the clean-up owner, which frees
// them once the task has finished.
void releaseAnalysis(std::unique_ptr<PoolTask<int>>& task, std::unique_ptr<FullAnalysis>& analysis,
                     const std::shared_ptr<Img::PlanePool>& planePool);

// Hands the frame to the clean-up owner, which frees it once the camera has stopped.
void releaseImage(std::unique_ptr<RawImage>& image, OxelCamera* camera);

}  // namespace TubeImageWork
