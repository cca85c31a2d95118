// The image scale of tube images as the configuration sets it.
#pragma once

class Config;

// "camera.tube.ppm" in pixels per millimetre; Oxel::DEFAULT_PPM when there is no configuration,
// the key is absent or not a number, or its scale is one the analysis refuses in a raw file's
// header (not finite, or outside the calibration rod's range). A refused value is logged.
double tubeScaleSetting(Config* config);
