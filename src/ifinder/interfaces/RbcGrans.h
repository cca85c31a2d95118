// The red cell and granulocyte boundary finder ("Rbc Grans").
#pragma once

#include "ifinder/Interface.h"

#include <vector>

// Finds the falling step of the (R/G)²(R+G) scan from the granulocytes to the red cells in chunks
// of 5 rows, moving weak steps toward the float when granulocytes stream into the red cells.
class RbcGrans : public Interface {
public:
    static inline double STD_DEVS = 1.5;
    static inline double LOWER_RESTRICTION_PCT = 0.0;
    static inline double UPPER_RESTRICTION_PCT = 1.0;

    RbcGrans(Img::Image& image, BoxOInterfaces& interfaces);

    bool findInterface(FullAnalysis* super) override;
    bool findVosk(FullAnalysis* super);
    // 1: the step at `column` is strong enough; 2: moved to `correctedColumn`; 3: the chunk streams.
    int isGransChunkStreaming(int column, std::vector<double>& rowScan);
    // The earlier search, one row at a time by the threshold search on red + green; the analysis
    // runs findVosk instead.
    bool findOld();

    // One 1.0 per streaming chunk; kept across searches.
    std::vector<double> streamingChunks;
    int correctedColumn = -1;
};
