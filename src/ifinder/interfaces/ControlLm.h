// The control band and lymph-mono boundary finder ("Control Lm") of a porcine control tube.
#pragma once

#include "ifinder/interfaces/ControlBandFinder.h"

#include <vector>

// Finds the rising step of the R+G scan from the dark control band into the lymph-monos, between
// each chunk's darkest and brightest columns, in chunks of 10 rows.
class ControlLm : public ControlBandFinder {
public:
    static inline double STD_DEVS = 1.0;
    static inline double LOWER_RESTRICTION_PCT = 0.0;
    static inline double UPPER_RESTRICTION_PCT = 1.0;

    ControlLm(Img::Image& image, BoxOInterfaces& interfaces);

    bool findInterface(FullAnalysis* super) override;
    // The range [first, last] from just after the chunk's last low column to just before its first
    // high column after that.
    static void risingRange(std::vector<double>& scan, int& first, int& last);
};
