// A flat grey rotor crossed by a bar of sharp dark and bright marks at exact columns, for putting
// one value of the rod recognition exactly at one of its limits.
#pragma once

#include "images/Scene.h"

#include "ifinder/Image.h"
#include "ifinder/Interface.h"

#include <algorithm>
#include <vector>

// The bar fills rows [top, bottom) (bottom may lie past the image). It is dark up to the first
// edge and changes between dark and bright at each listed column: bright from an even-numbered
// edge on, dark from an odd-numbered one. Every colour is a grey.
class MarkBarScene : public Scene {
public:
    static constexpr double ROTOR = 1500;
    static constexpr double BRIGHT = 3000;
    static constexpr double DARK = 300;

    // A run of columns drawn at a share of the way from DARK to BRIGHT, blended linearly from the
    // mark's own colour over `ramp` columns at each end so that the demosaicing overshoots
    // little at its sides.
    struct Run {
        int first;
        int last;
        double share;
        int ramp = 1;
    };

    std::vector<int> edges;
    int top = 20;
    int bottom = 140;
    std::vector<Run> runs;
    // Bands of `shadowRows` rows just above and just below the bar, at a share of the way from
    // DARK to ROTOR, blended from DARK over their `shadowRamp` rows nearest the bar.
    int shadowRows = 0;
    int shadowRamp = 1;
    double shadowAbove = 1;
    double shadowBelow = 1;

    // `count` edges from column `first`, `step` apart, the k-th rounded to the nearest column.
    static std::vector<int> evenEdges(int first, int count, double step)
    {
        std::vector<int> result;
        for (int k = 0; k < count; ++k)
            result.push_back(first + int(k * step + 0.5));
        return result;
    }

    // The mark colour of a column of the bar.
    double barValue(int col) const
    {
        const auto passed = std::upper_bound(edges.begin(), edges.end(), col) - edges.begin();
        const double mark = passed % 2 == 1 ? BRIGHT : DARK;
        for (const Run& run : runs) {
            if (col < run.first || col > run.last)
                continue;
            const double blend = std::min(1.0, double(std::min(col - run.first, run.last - col) + 1) / run.ramp);
            return mark + blend * (DARK + run.share * (BRIGHT - DARK) - mark);
        }
        return mark;
    }

    Rgb colourAt(int row, int col) const override
    {
        double value = ROTOR;
        if (row >= top && row < bottom)
            value = barValue(col);
        else if (row >= top - shadowRows && row < top)
            value = DARK + std::min(1.0, double(top - row) / shadowRamp) * shadowAbove * (ROTOR - DARK);
        else if (row >= bottom && row < bottom + shadowRows)
            value = DARK + std::min(1.0, double(row - bottom + 1) / shadowRamp) * shadowBelow * (ROTOR - DARK);
        return Rgb{value, value, value};
    }

    SceneTruth truth() const override { return SceneTruth{}; }
};

// The columns where the bar's row profile at `row` passes half way between its extremes: a check,
// independent of the recognition's own level, that a frame shows the marks where they were drawn.
// Each is the last column before the change, as the recognition counts a crossing.
inline std::vector<int> markChanges(Img::Image& image, short row)
{
    std::vector<double> profile = Interface::getRPG(0, short(image.get_NumCol() - 1), image, row, 0);
    const auto [low, high] = std::minmax_element(profile.begin(), profile.end());
    const double middle = (*low + *high) / 2;
    std::vector<int> changes;
    for (size_t i = 1; i < profile.size(); ++i)
        if ((profile[i - 1] < middle) != (profile[i] < middle))
            changes.push_back(int(i) - 1);
    return changes;
}
