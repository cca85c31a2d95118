// The centre line finder: the tube's top and bottom edges and its centre row.
#pragma once

#include "ifinder/Interface.h"

// Measures the tube's edges on a profile across the tube at its window start (740, then 800,
// then 1550), and stores the edges and the centre row into the record.
class CenterLine : public Interface {
public:
    CenterLine(Img::Image& image, BoxOInterfaces& interfaces);

    // Up to three attempts; the result of the last one made.
    bool findInterface(FullAnalysis* super) override;
    // One measurement at the current window start.
    bool attempt(FullAnalysis* super);
    // The outermost rows on either side of the profile's maximum that reach 40 % of its range;
    // writes an edge only when it finds it, and nothing when the range is below 600.
    static void setTopBottom(double& top, double& bottom, std::vector<double>& profile);
};
