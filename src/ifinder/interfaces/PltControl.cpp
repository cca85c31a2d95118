// The platelet and control band boundary finder.
#include "ifinder/interfaces/PltControl.h"

#include "ifinder/interfaces/StepSearch.h"

PltControl::PltControl(Img::Image& image, BoxOInterfaces& interfaces) : ControlBandFinder(image, interfaces)
{
    slope = -100.0;
    direction = true;
    minIntensity = 0;
    maxIntensity = 8192;
    // No window until the porcine test places one.
    windowStart = -2;
    windowEnd = -1;
    chunkRows = 2 * DEFAULT_CENTER_ROW_OFFSET + 1;
}

bool PltControl::findInterface(FullAnalysis*)
{
    const bool synthetic = interfaces.tubeType == BoxOInterfaces::SYNTHETIC;
    const char* continuous = "Plt/Control is first derivative continuous";
    // searchChunks runs this on each chunk's scan. The lambda returns -1 when fallingRange finds
    // no range between the two restriction fractions; otherwise it returns the steepest fall
    // inside that range. A synthetic tube's flag is passed to fallingRange.
    return searchChunks(interfaces.pltControl, continuous, STD_DEVS, [&](std::vector<double>& scan) {
        int first = 0, last = -1;
        if (!StepSearch::fallingRange(scan, LOWER_RESTRICTION_PCT, UPPER_RESTRICTION_PCT, synthetic, first, last))
            return -1;
        return StepSearch::steepestFall(scan, first, last);
    });
}
