// The granulocyte and lymph-mono boundary finder ("Bottom of Lms", or "Top of Grans" for a control).
#pragma once

#include "ifinder/Interface.h"

#include <vector>

// Works row by row: each row starts a 10-row band whose window runs from its platelet peak to its
// granulocyte peak, and the boundary is where the band's Wexo scan first climbs the critical
// percentage of the way from its lymph-mono minimum to its granulocyte end.
class GransLm : public Interface {
public:
    using ScanFunction = std::vector<double> (*)(short, short, Img::Image&, short, short);
    static inline double STD_DEVS = 1.6;

    GransLm(Img::Image& image, BoxOInterfaces& interfaces, TubeInterface& target, double criticalValue,
            double markerColour);

    bool findInterface(FullAnalysis* super) override;
    void locateInterface(FullAnalysis* super, std::vector<double>& list);
    // Sets the window of the band starting at `row`; false when none can be derived (empty scans,
    // or a fallback to a landmark that was never found).
    bool findRowStartEnd(short row, double savedStart, double savedEnd);
    // The boundary's index in the window for the band at currentRow, or −1.
    double findChunk(FullAnalysis* super);
    bool verifyInterface(FullAnalysis* super, std::vector<double>& list);

    ScanFunction scanFunction = &Interface::getWexoScan;
    int currentRow = 0;
    unsigned markerColour;
    double criticalValue;
    TubeInterface& targetInterface;
    bool unreadablePending = false;

private:
    // The radius-2 smoothing of the threshold scan, built once.
    ZubFilters::GaussianFilter2D bandFilter;
};
