// The image scale of tube images as the configuration sets it.
#include "oxeldata/TubeScaleSetting.h"

#include "Log.h"
#include "Oxel.h"
#include "ifinder/RawImage.h"
#include "machine/config/Config.h"

double tubeScaleSetting(Config* config)
{
    const double fallback = Oxel::DEFAULT_PPM;
    if (!config)
        return fallback;
    const double scale = config->doubleValue(QStringLiteral("camera.tube.ppm"), fallback);
    // The analysis turns millimetres into pixel rows with the scale: a NaN, infinite or absurd
    // one would reach its float-to-integer conversions.
    if (RawImage::scaleInRange(scale))
        return scale;
    LOG_CON_FILE(LogLevel::ERROR, QStringLiteral("camera.tube.ppm %1 is outside %2: %3 is used")
                                      .arg(scale)
                                      .arg(RawImage::scaleRangeText())
                                      .arg(fallback));
    return fallback;
}
