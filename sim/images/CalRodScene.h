// The calibration rod in the rotor: a grey rod with a mark edge every millimetre.
#pragma once

#include "images/Scene.h"

#include <vector>

// A rod lying along the image's columns, turned by a small skew about its centre: alternating
// dark and bright marks, each one millimetre long, anti-aliased at every edge and at the rod's
// sides, a slight shading across the rod, and the dim rotor around it with a faint seeded grain
// so that no rotor row is flat. Edges are counted from the rod's left end: the stretch after an
// even-numbered edge is bright, after an odd-numbered one dark.
class CalRodScene : public Scene {
public:
    struct Rod {
        double pixelsPerMm = 44.75;
        // Position of the first mark edge along the rod, as a column at the rod's centre.
        double firstEdge = 40;
        // Number of mark edges; 0 for as many as fall inside the image.
        int edgeCount = 0;
        // First row of the rod and its height in rows, at the image's middle column.
        double top = 28;
        double height = 100;
        double skewDegrees = 0;
        // A bright mark (0 the first) drawn dark, and one mark (after edge `widenedMark`) made
        // longer by `widenedByMm`, shifting every later edge; -1 for none.
        int missingBrightMark = -1;
        int widenedMark = -1;
        double widenedByMm = 0;
        Rgb bright{3700, 3900, 3800};
        Rgb dark{1100, 1150, 1120};
        Rgb rotor{150, 150, 160};
        // Brightness at the rod's sides relative to its axis.
        double sideShade = 0.85;
        // Peak amplitude of the rotor's grain in 12-bit units, and its seed.
        double grain = 3;
        quint32 grainSeed = 1;
    };

    // The default rod: 44.75 pixels per millimetre, rows 28 to 127, not skewed.
    CalRodScene();
    explicit CalRodScene(const Rod& rod);

    Rgb colourAt(int row, int col) const override;
    SceneTruth truth() const override;

    const Rod& rod() const { return layout; }
    // The mark edges along the rod's axis, as columns at the rod's centre row.
    const std::vector<double>& edges() const { return edgeList; }
    // The row of the rod's axis at a column.
    double axisRow(double column) const;

private:
    // The share of the stretch [u - 0.5, u + 0.5] along the rod that is bright.
    double brightShare(double u) const;

    Rod layout;
    std::vector<double> edgeList;
    double centreColumn;
    double centreRow;
    double cosine;
    double sine;
};
