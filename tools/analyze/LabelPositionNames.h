// The names of a label level's seven positions, I1 to I7, as the label's truth and the
// calibration record's text give them.
#pragma once

#include "ifinder/CalInterfaces.h"

inline constexpr const char* LABEL_POSITION_NAMES[CalInterfaces::NUM_INTERFACES] = {
    "meniscus", "pltPlasma", "lmPlt", "gransLm", "rbcGrans", "floatBottom", "closure"};
