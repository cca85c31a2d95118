// The platelet and plasma boundary finder ("Plt Plasma", I6).
#pragma once

#include "ifinder/Interface.h"

#include <vector>

// Slides a 10-row band across the tube one row at a time and takes, per band, the column where the
// brightness below a column against the brightness above it is lowest (plasma meeting platelets),
// preferring a deep enough second dip further on.
class PltPlasma : public Interface {
public:
    static inline double STD_DEVS = 1.6;
    static inline double platsPlasmaLimit = 1.3;
    static inline double LOWER_RESTRICTION_PCT = 0.33;
    static inline double UPPER_RESTRICTION_PCT = 0.66;

    PltPlasma(Img::Image& image, BoxOInterfaces& interfaces);

    bool findInterface(FullAnalysis* super) override;
    void locateInterface(FullAnalysis* super, std::vector<double>& list);
    bool verifyInterface(FullAnalysis* super, std::vector<double>& list);
};
