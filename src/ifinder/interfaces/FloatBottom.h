// The float bottom finder: the float's end facing the closure, checked against the float's length.
#pragma once

#include "ifinder/Interface.h"

// The steepest rise of the red/green band scan in row bands around the buffy centre row.
class FloatBottom : public Interface {
public:
    // The accepted float length in millimetres, both ends included.
    static constexpr double MIN_FLOAT_MM = 18.796;
    static constexpr double MAX_FLOAT_MM = 19.304;

    FloatBottom(Img::Image& image, BoxOInterfaces& interfaces);

    // True when a float bottom was found and stored as "Float Bottom"; sets error 11 when no band
    // gave a usable rise.
    bool findInterface(FullAnalysis* super) override;
    // Replaces a found position that makes the float too short or too long by the mean of the
    // band positions that give an accepted length, when there are any.
    void validateFloatLength(FullAnalysis* super);
    static double calcFloatLength(const double& bottom, const double& top, const double& mmPerPixel);
    // The band's position: i - 1 for the pair (i - 1, i), i up to n - 2, of the steepest rise; the
    // best step is held truncated. -1 when nothing rises.
    static int steepestRise(const std::vector<double>& scan);
};
