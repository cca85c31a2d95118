// The lymph-mono and platelet boundary finder ("Lm Plt", I5).
#pragma once

#include "ifinder/Interface.h"

#include <vector>

// Works row by row: each row starts a 10-row band whose window runs from its platelet peak to its
// granulocyte peak, and the boundary is the steepest falling step of the band's scan there.
class LmPlt : public Interface {
public:
    static constexpr short DEFAULT_LP_CHUNK_SIZE = 10;
    static constexpr short MAX_LM_FIRSTDERIV_SPREAD = 10;
    static constexpr short MAX_FIRSTDERIV_CONTINUITY = 6;
    static constexpr short MAX_LM_PLATELET_RANGE = 20;
    static inline double STD_DEVS = 1.6;
    static inline double LOWER_RESTRICTION_PCT = 0.0;
    static inline double UPPER_RESTRICTION_PCT = 1.0;

    LmPlt(Img::Image& image, BoxOInterfaces& interfaces);

    bool findInterface(FullAnalysis* super) override;
    void locateInterface(FullAnalysis* super, std::vector<double>& list);
    // Sets the window of the band starting at `row`; false when none can be derived (empty scans,
    // or a fallback to a landmark that was never found).
    bool findRowStartEnd(short row, double savedStart, double savedEnd);
    bool verifyInterface(FullAnalysis* super, std::vector<double>& list);
    // The step index of the steepest fall (rise for a synthetic control) in [first, last); a step
    // replaces the best only when it exceeds the best's integer part.
    static int steepestStep(const std::vector<double>& scan, int first, int last, bool rising);
};
