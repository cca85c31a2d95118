// An empty rotor: dark, with bright rotor features across a few rows.
#pragma once

#include "images/Scene.h"

#include <QList>

// The rotor with no tube in it: a dim background with a slow column gradient and bright
// features a few rows wide at the given rows, whose brightness varies along the columns.
class EmptyRotorScene : public Scene {
public:
    EmptyRotorScene() = default;

    Rgb colourAt(int row, int col) const override;
    SceneTruth truth() const override;

    Rgb background{180, 170, 190};
    Rgb feature{1400, 1300, 1250};
    QList<int> featureRows{40, 80, 120, 160};
    int featureHalfWidth = 2;
};
