// The search the two control-band finders share.
#pragma once

#include "ifinder/Interface.h"

#include <functional>
#include <vector>

class TubeInterface;

// A finder of one edge of a porcine control tube's control band: one step a chunk of 10 rows
// through the buffy coat around its centre row, the rows' steps pruned of outliers unless they run
// continuously, their mean the boundary.
class ControlBandFinder : public Interface {
protected:
    static constexpr int CHUNK_ROWS = 10;

    ControlBandFinder(Img::Image& image, BoxOInterfaces& interfaces) : Interface(image, interfaces, false) {}

    // `stepIn(scan)` gives the step's index in one chunk's R+G scan, or −1. The per-row list goes to
    // `record`, and the boundary too when a row found one; `continuous` is the debug line printed
    // when the steps run continuously.
    bool searchChunks(TubeInterface& record, const char* continuous, double stdDevs,
                      const std::function<int(std::vector<double>& scan)>& stepIn);
};
