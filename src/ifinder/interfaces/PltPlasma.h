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

    // Earlier searches the analysis does not run. findVosk: the steepest rise between the low and
    // the high part of 10-row chunk scans. usingRows: per row, the red/green ratio against
    // platsPlasmaLimit.
    bool findVosk(FullAnalysis* super);
    bool usingRows();
    // The sharpest downward bend among the first `position` entries of the scan: its index in
    // `position` and its second difference in `value`; position -1 when there is none.
    void minSecondDerivative(std::vector<double>& scan, double& position, double& value);
};
