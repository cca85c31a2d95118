// An empty rotor: dim, with faint rotor features across a few rows.
#pragma once

#include "images/Scene.h"

#include <QList>

// The rotor with no tube in it: a dim, even background and faint features a few rows wide at the
// given rows, whose brightness varies along the columns. Rendered with exposure 1, the frame stays
// dim: no tube edge, centre line, closure or rod pattern shows, yet no feature row is flat.
class EmptyRotorScene : public Scene {
public:
    EmptyRotorScene() { exposure = 1.0; }

    Rgb colourAt(int row, int col) const override;
    SceneTruth truth() const override;

    Rgb background{120, 115, 125};
    Rgb feature{280, 260, 250};
    QList<int> featureRows{40, 80, 120, 160};
    int featureHalfWidth = 2;
};
