// A scene in the rotor that the renderer turns into a raw camera frame.
#pragma once

#include "images/SceneTruth.h"

// What the camera sees, as a colour at each frame position, and what is known about it.
class Scene {
public:
    virtual ~Scene() = default;
    // The colour at (row, col) in 12-bit units before the frame's brightness normalisation.
    virtual Rgb colourAt(int row, int col) const = 0;
    // The boundaries, rows and bands of the scene; colours in the same units as colourAt.
    virtual SceneTruth truth() const = 0;
    int width = 2592;
    int height = 200;
    // A fixed gain from scene colours to frame values; 0 sets the frame's brightest value to 3900.
    // A dim scene rendered with a gain stays dim, as the analysis does not stretch it either.
    double exposure = 0;
};
