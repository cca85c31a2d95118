// The layout of a spun human blood tube as parameters, with their ranges and a seeded draw.
#pragma once

#include "images/SceneTruth.h"

#include <QtGlobal>

// Positions are columns of the 2592 × 200 frame (44.75 pixels per millimetre), colours 12-bit
// values before the exposure, rows across the tube. `typical()` is a layout the analysis accepts;
// `draw(seed)` varies every parameter within the ranges below, which keep the tube inside the
// analysis's own rules for a spun tube (fill length, float length, fill-line distances from the
// closure, the profile's dark and bright runs, the buffy colour steps).
struct SpunTubeParams {
    // Along the tube.
    int closure = 2390;        // first closure column; drawn 2365–2480
    int meniscus = 200;        // first plasma column; drawn so closure − meniscus is 2120–2300, meniscus ≥ 150
    int floatTop = 1198;       // first float column; drawn so closure − floatTop is 1050–1250
    int floatLength = 855;     // float top to float bottom; drawn 846–860
    int plasmaOnFloat = 80;    // plasma beside the float's top; drawn 70–95
    int platelets = 45;        // drawn 35–55
    int lymphMonos = 35;       // drawn 28–45
    int granulocytes = 40;     // drawn 32–50
    // Fill lines: the first line's distance from the closure, the lines' width and the spacing of
    // their starts; drawn 1845–1895, 40–50 and 165–195.
    int fillLineFromClosure = 1870;
    // A porcine control tube's dark control band between the platelets and the lymphocytes/
    // monocytes, pushing the bands toward the closure; drawn 12–20 columns.
    int controlBand = 16;
    int fillLineWidth = 45;
    int fillLineSpacing = 180;

    // Colours at the centre row; each channel drawn within ±5 % of these.
    Rgb air{150, 150, 150};
    Rgb plasma{2300, 2700, 1200};
    Rgb fillLine{700, 800, 400};
    Rgb floatBody{500, 550, 300};
    Rgb platelet{2000, 2000, 1500};
    Rgb lymphMono{900, 1200, 1300};
    Rgb granulocyte{2400, 1600, 1000};
    Rgb redCellsOnFloat{700, 350, 200};
    Rgb packedCells{1200, 300, 150};
    Rgb closureColour{3000, 3900, 3000};
    Rgb rotor{100, 100, 110};
    // Well below 0.8 of the lymphocytes'/monocytes' red + green, and with red as strong as green
    // so that the granulocyte/lymph-mono threshold scan stays lowest in the lymphocytes/monocytes.
    Rgb control{560, 560, 650};

    // Blur: columns of the ramp into each layer (drawn 2–4), into the float (drawn 3–6) and from
    // the lymphocytes/monocytes into the granulocytes (drawn 6–9).
    double layerRamp = 2;
    double floatRamp = 4;
    double gransRamp = 6;

    // Across the tube: first row and height (drawn 28–34 and 134–139, so rows 40 to 160 lie
    // inside it), the brightness fall from the centre row to the edges (drawn 0.15–0.25) and
    // the rows of blur at the edges (drawn 2–4).
    int tubeTop = 32;
    int tubeHeight = 136;
    double edgeDrop = 0.2;
    double edgeRamp = 3;
    // Degrees the tube is turned by about the frame's centre; drawn −0.1–0.1.
    double skewDegrees = 0;

    // Frame gain (Scene::exposure; 0 puts the brightest value at 3900; drawn 0.8–1.0, which the
    // analysis stretches back to 3900) and sensor noise sigma in 12-bit units (drawn 0–6).
    double exposure = 0;
    double noiseSigma = 0;

    int floatBottom() const { return floatTop + floatLength; }
    int plateletsStart() const { return floatTop + plasmaOnFloat; }
    int lymphMonosStart() const { return plateletsStart() + platelets; }
    int granulocytesStart() const { return lymphMonosStart() + lymphMonos; }
    int redCellsStart() const { return granulocytesStart() + granulocytes; }
    // Falling and rising edges of the two fill lines (fillLine1 … fillLine4).
    int fillLineEdge(int index) const;

    static SpunTubeParams typical() { return SpunTubeParams(); }
    // A layout drawn from the ranges above; the same seed gives the same layout.
    static SpunTubeParams draw(quint32 seed);
};
