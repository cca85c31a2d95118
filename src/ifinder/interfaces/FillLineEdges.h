// The four fill-line edge finders: the falling and rising edge of the top and the bottom fill line.
#pragma once

#include "ifinder/Interface.h"

class TubeInterface;

// The steepest step of one sign in each row band around the centre row; the mean of the bands'
// columns, outliers removed, is the edge.
class FillLineEdge : public Interface {
public:
    // The search the four finders share; does not use the analysis.
    bool findInterface(FullAnalysis* super) override;
    // The index l of the steepest pair (l, l + 1) rising (or falling) in the scan, the last pair
    // not examined; -1 when none. A later step must be strictly steeper to replace an earlier one.
    static int steepestStep(const std::vector<double>& scan, bool rising);

protected:
    FillLineEdge(Img::Image& image, BoxOInterfaces& interfaces, TubeInterface& target, bool rising, short start,
                 short end);

private:
    TubeInterface& target;
    bool rising;
};

// The top fill line's edge on the meniscus side ("Fill Line1").
class TopFallingFillLine : public FillLineEdge {
public:
    TopFallingFillLine(Img::Image& image, BoxOInterfaces& interfaces);
};

// The top fill line's edge on the closure side ("Fill Line2").
class TopRisingFillLine : public FillLineEdge {
public:
    TopRisingFillLine(Img::Image& image, BoxOInterfaces& interfaces);
};

// The bottom fill line's edge on the meniscus side ("Fill Line3").
class BottomFallingFillLine : public FillLineEdge {
public:
    BottomFallingFillLine(Img::Image& image, BoxOInterfaces& interfaces);
};

// The bottom fill line's edge on the closure side ("Fill Line4").
class BottomRisingFillLine : public FillLineEdge {
public:
    BottomRisingFillLine(Img::Image& image, BoxOInterfaces& interfaces);
};
