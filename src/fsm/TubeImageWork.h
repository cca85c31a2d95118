// What the tube check and analysis machines share about a tube's frame and its analysis.
#pragma once

#include "PoolTask.h"

#include <QString>

#include <functional>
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

// When the configuration sets `useKey`, the stored frame its `fileKey` names (else `defaultFile`)
// replaces `image`, whose frame goes to the clean-up owner: the analysis then reads that file, an
// instrument path placed under the path root like every other.
void useStoredFrame(Oxel& oxel, const QString& useKey, const QString& fileKey, const QString& defaultFile,
                    std::unique_ptr<RawImage>& image);

// A fresh analysis of `image` into the sample's records (its constructor resets the result set)
// and its task on the pool, running `run` on it, or the full analysis without one.
void startAnalysis(Oxel& oxel, RawImage* image, const std::shared_ptr<Img::PlanePool>& planePool,
                   const std::function<int(FullAnalysis&)>& run, std::unique_ptr<FullAnalysis>& analysis,
                   std::unique_ptr<PoolTask<int>>& task);

}  // namespace TubeImageWork
