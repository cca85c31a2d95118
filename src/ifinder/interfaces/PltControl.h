// The platelet and control band boundary finder ("Plt Control") of a porcine control tube.
#pragma once

#include "ifinder/interfaces/ControlBandFinder.h"

// Finds the falling step of the R+G scan from the bright platelets into the dark control band,
// in chunks of 10 rows.
class PltControl : public ControlBandFinder {
public:
    static inline double STD_DEVS = 1.0;
    static inline double LOWER_RESTRICTION_PCT = 0.0;
    static inline double UPPER_RESTRICTION_PCT = 1.0;

    PltControl(Img::Image& image, BoxOInterfaces& interfaces);

    bool findInterface(FullAnalysis* super) override;
};
