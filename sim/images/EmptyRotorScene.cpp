// An empty rotor: dim, with faint rotor features across a few rows.
#include "images/EmptyRotorScene.h"

#include <cmath>
#include <cstdlib>

Rgb EmptyRotorScene::colourAt(int row, int col) const
{
    Rgb colour = background;
    for (int featureRow : featureRows) {
        const int distance = std::abs(row - featureRow);
        if (distance > featureHalfWidth)
            continue;
        // Brightest on the feature's own row, with a ripple along the rotor.
        const double weight = (1.0 - distance / double(featureHalfWidth + 1)) *
                              (0.75 + 0.25 * std::sin(col * 2 * M_PI / 400.0 + featureRow));
        colour.r += feature.r * weight;
        colour.g += feature.g * weight;
        colour.b += feature.b * weight;
    }
    return colour;
}

SceneTruth EmptyRotorScene::truth() const
{
    SceneTruth truth;
    truth.kind = QStringLiteral("emptyRotor");
    truth.tubeCheck = 4;
    truth.width = width;
    truth.height = height;
    for (qsizetype i = 0; i < featureRows.size(); ++i)
        truth.rows[QStringLiteral("structure%1").arg(i + 1)] = featureRows[i];
    return truth;
}
