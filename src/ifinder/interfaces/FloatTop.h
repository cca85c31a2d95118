// The float top finder: the float's end away from the closure.
#pragma once

#include "ifinder/Interface.h"

// Chooses between a falling edge of red plus green in thin row bands and an alternative found from
// the green/red ratio and the texture beyond it, by the fall of blue across each; places the float
// bottom finder's window one float length further on.
class FloatTop : public Interface {
public:
    static constexpr int MIN_FLOAT_LENGTH = 800;
    static constexpr int MAX_FLOAT_LENGTH = 910;

    FloatTop(Img::Image& image, BoxOInterfaces& interfaces);

    // True when a float top was found and stored as "Float Top".
    bool findInterface(FullAnalysis* super) override;
    // The band search: fills `positions` with the band columns relative to the window start that
    // survive the outlier removal and returns their mean.
    double findFloatTop(std::vector<double>& positions);
    // The alternative candidate, an absolute column.
    double findAlternativeTop(FullAnalysis* super);
    // Stores the chosen absolute column as the found position.
    void chooseFloatTop(double orig, double alt);
};
