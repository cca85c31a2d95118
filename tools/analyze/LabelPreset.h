// The preset record a label image is compared with: the positions of a rendered label's truth.
#pragma once

#include <QString>

class Cal;

namespace LabelPreset {

// The truth file of a raw label file: FILE.truth.json beside FILE.raw.
QString truthBeside(const QString& rawPath);

// Fills each level's seven positions of `preset` from the label truth at `truthPath`; false when
// the file cannot be read or is not a label's truth.
bool fromTruth(const QString& truthPath, Cal& preset);

}  // namespace LabelPreset
