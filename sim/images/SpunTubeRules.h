// Checks a rendered spun tube against the analysis's own rules for a spun human tube.
#pragma once

#include "images/SceneTruth.h"

#include <QStringList>

namespace Img {
class Image;
}

// The one-dimensional rules a spun tube must meet to be classified and measured as one: its
// geometry in millimetres from the truth, the cross profile the centre line is found on, and the
// walks along its centre-band profile (red + green over the centre row ± 35 rows): contrast, the
// float top's dark run and its confirmation, the platelets' bright run, the buffy region ending in
// the red cells' dark run, a red-dominant buffy column, no bright run after it, the fill lines'
// rises below the plasma level, and the colour steps the buffy finders look for.
class SpunTubeRules {
public:
    // Returns the broken rules, each as a short text; empty when the frame meets them all.
    static QStringList check(Img::Image& image, const SceneTruth& truth);
};
