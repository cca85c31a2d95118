// A blood tube in the rotor: layers along the tube, brightest at its centre row.
#pragma once

#include "images/Scene.h"
#include "images/SpunTubeParams.h"

#include <QList>
#include <QString>

// The layers of a tube from the air end (column 0) to the closure (the high end), each starting
// at a boundary column with a short blur ramp into it, dark fill lines laid over them, and a
// cross-tube profile that peaks at the centre row and falls off to the tube's edges, outside
// which the rotor shows. The whole tube may be turned by a small skew about the frame's centre.
// By default a spun human tube; the other tube classes (TubeClassScenes.h) set other layers.
class SpunTubeScene : public Scene {
public:
    // One layer: its name, colour, first column, the name of the boundary it starts at (empty
    // for the first layer) and the width in columns of the ramp into it.
    struct Layer {
        QString name;
        Rgb colour;
        int start = 0;
        QString boundary;
        double ramp = 6;
    };
    // A dark fill line over columns [start, end): its falling and rising edge names and ramps.
    struct FillLine {
        int start = 0;
        int end = 0;
        QString falling;
        QString rising;
        double ramp = 2;
    };

    // The typical spun human tube (SpunTubeParams::typical()).
    SpunTubeScene();
    // A spun human tube with the given layout.
    explicit SpunTubeScene(const SpunTubeParams& params);

    Rgb colourAt(int row, int col) const override;
    SceneTruth truth() const override;

    QList<Layer> layers;
    QList<FillLine> fillLines;
    Rgb fillLineColour{700, 800, 400};
    Rgb rotorColour{100, 100, 110};
    int tubeTop = 32;     // first row of the tube
    int tubeBottom = 167; // last row of the tube
    double edgeRamp = 3;  // rows of the blur at the tube's edges
    // Fraction by which the brightness falls from the centre row to the tube's edges.
    double edgeDrop = 0.2;
    // Degrees the tube is turned by, counter-clockwise as the image shows it.
    double skewDegrees = 0;
    // The truth's class name and the tube check's expected outcome for it.
    QString kind = QStringLiteral("spunTube");
    int tubeCheck = 0;

    double centerRow() const { return (tubeTop + tubeBottom) / 2.0; }
    // The tube's colour along its axis at the centre row.
    Rgb columnColour(double col) const;
    // Brightness of a tube row relative to the centre row (1 there), and the share of the tube
    // (against the rotor) in a row.
    double rowGain(double row) const;
    double tubeShare(double row) const;
};
