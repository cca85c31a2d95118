// Stops the camera and the lamp for a machine that gives up an image under way.
#pragma once

class Oxel;

namespace StopImaging {
// Asks the camera to end the run under way, if any, and switches the lamp off. The frame of that
// run stays in use until the camera has ended it (OxelCamera::isRunning).
void stop(Oxel& oxel);
}  // namespace StopImaging
