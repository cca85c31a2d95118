// The preset record a label image is compared with: the positions of a rendered label's truth.
#include "LabelPreset.h"

#include "LabelPositionNames.h"

#include "ifinder/Cal.h"
#include "ifinder/FullCal.h"
#include "images/SceneTruth.h"

namespace LabelPreset {

QString truthBeside(const QString& rawPath)
{
    QString base = rawPath;
    // Only a trailing ".raw" is dropped, so "a.raw" gives "a.truth.json" but "a.png" gives
    // "a.png.truth.json".
    if (base.endsWith(QLatin1String(".raw")))
        base.chop(4);
    return base + QStringLiteral(".truth.json");
}

bool fromTruth(const QString& truthPath, Cal& preset)
{
    SceneTruth truth;
    // On either failure `preset` is left as it was.
    if (!SceneTruth::read(truthPath, truth) || truth.kind != QLatin1String("calLabel"))
        return false;
    for (int l = 0; l < 3; ++l) {
        CalInterfaces& level = FullCal::levelInterfaces(preset, FullCal::levels(l));
        for (int k = 0; k < CalInterfaces::NUM_INTERFACES; ++k)
            level.positions[k] = float(truth.boundaries.value(
                QStringLiteral("level%1.%2").arg(l + 1).arg(QLatin1String(LABEL_POSITION_NAMES[k])), -1));
    }
    return true;
}

}  // namespace LabelPreset
