// A calibration label whose bands have other lengths than the standard one's.
#pragma once

#include "images/CalLabelScene.h"
#include "images/SceneRenderer.h"
#include "ifinder/RawImage.h"

// Draws the label at `pose` into `frame` with the end of the first valley of every level 8
// columns further right, so every level fails against the standard widths.
inline void labelWithShiftedBands(const LabelPose& pose, RawImage& frame)
{
    CalLabelScene label;
    label.tiltDegrees = pose.tiltDegrees;
    for (CalLabelScene::Level& level : label.levels)
        level.positions[2] += 8;
    RenderOptions options;
    options.firstRow = frame.getFirstRow();
    options.firstCol = frame.getFirstCol();
    options.ppm = label.ppm;
    SceneRenderer::render(label, options, frame);
}
