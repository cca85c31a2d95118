// The calibration rod in the rotor: a grey rod with a mark edge every millimetre.
#include "images/CalRodScene.h"

#include <algorithm>
#include <cmath>

namespace {

// The share of [from, to] that [low, high] covers.
double overlap(double from, double to, double low, double high)
{
    return std::max(0.0, std::min(to, high) - std::max(from, low)) / (to - from);
}

// A repeatable value in [-1, 1] for each pixel and seed.
double grainAt(int row, int col, quint32 seed)
{
    quint64 z = (quint64(quint32(row)) << 32 | quint32(col)) + quint64(seed) * 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return double(z >> 11) / double(1ull << 52) - 1.0;
}

Rgb mix(const Rgb& a, const Rgb& b, double shareOfB)
{
    return Rgb{a.r + (b.r - a.r) * shareOfB, a.g + (b.g - a.g) * shareOfB, a.b + (b.b - a.b) * shareOfB};
}

}  // namespace

CalRodScene::CalRodScene() : CalRodScene(Rod()) {}

CalRodScene::CalRodScene(const Rod& rod)
    : layout(rod),
      centreColumn(width / 2.0),
      centreRow(rod.top + rod.height / 2),
      cosine(std::cos(rod.skewDegrees * M_PI / 180.0)),
      sine(std::sin(rod.skewDegrees * M_PI / 180.0))
{
    for (int k = 0;; ++k) {
        if (rod.edgeCount > 0 && k == rod.edgeCount)
            break;
        double edge = rod.firstEdge + k * rod.pixelsPerMm;
        if (rod.widenedMark >= 0 && k > rod.widenedMark)
            edge += rod.widenedByMm * rod.pixelsPerMm;
        // The rod runs past the image's end: its marks go on to the last column.
        if (rod.edgeCount <= 0 && edge >= width)
            break;
        // Both edges of a missing bright mark go, so the marks after it keep their colours.
        if (rod.missingBrightMark >= 0 && k / 2 == rod.missingBrightMark)
            continue;
        edgeList.push_back(edge);
    }
}

double CalRodScene::axisRow(double column) const
{
    return centreRow - (column - centreColumn) * sine / cosine;
}

double CalRodScene::brightShare(double u) const
{
    const double from = u - 0.5;
    const double to = u + 0.5;
    auto next = std::upper_bound(edgeList.begin(), edgeList.end(), from);
    // An odd number of edges before a point puts it on a bright mark.
    bool bright = (next - edgeList.begin()) % 2 == 1;
    double share = 0;
    double start = from;
    for (; next != edgeList.end() && *next < to; ++next) {
        if (bright)
            share += *next - start;
        start = *next;
        bright = !bright;
    }
    if (bright)
        share += to - start;
    return share;
}

Rgb CalRodScene::colourAt(int row, int col) const
{
    // Pixel centre in the rod's frame: u along its axis (a column on the centre row), v across it.
    const double dx = col + 0.5 - centreColumn;
    const double dy = row + 0.5 - centreRow;
    const double u = centreColumn + dx * cosine - dy * sine;
    const double v = dx * sine + dy * cosine;
    const double half = layout.height / 2;
    const double rodShare = overlap(v - 0.5, v + 0.5, -half, half);

    const double across = std::clamp(v / half, -1.0, 1.0);
    const double shade = 1.0 - (1.0 - layout.sideShade) * across * across;
    const Rgb mark = mix(layout.dark, layout.bright, brightShare(u));
    const Rgb rod{mark.r * shade, mark.g * shade, mark.b * shade};

    const double grain = layout.grain * grainAt(row, col, layout.grainSeed);
    const Rgb rotor{layout.rotor.r + grain, layout.rotor.g + grain, layout.rotor.b + grain};
    return mix(rotor, rod, rodShare);
}

SceneTruth CalRodScene::truth() const
{
    SceneTruth truth;
    truth.kind = QStringLiteral("calRod");
    truth.tubeCheck = 3;
    truth.width = width;
    truth.height = height;
    truth.ppm = layout.pixelsPerMm;
    truth.skew = layout.skewDegrees;
    truth.rows[QStringLiteral("tubeTop")] = int(std::lround(layout.top));
    truth.rows[QStringLiteral("tubeBottom")] = int(std::lround(layout.top + layout.height));
    truth.rows[QStringLiteral("centerRow")] = int(std::lround(centreRow));
    // Edges and marks where they cross the rod's centre row.
    auto onCentreRow = [&](double edge) { return centreColumn + (edge - centreColumn) / cosine; };
    for (size_t k = 0; k < edgeList.size(); ++k)
        truth.boundaries[QStringLiteral("edge%1").arg(k, 2, 10, QLatin1Char('0'))] = onCentreRow(edgeList[k]);
    for (size_t k = 0; k + 1 < edgeList.size(); ++k) {
        const bool bright = k % 2 == 0;
        truth.bands.append(TruthBand{bright ? QStringLiteral("bright") : QStringLiteral("dark"),
                                     int(std::ceil(onCentreRow(edgeList[k]))),
                                     int(std::floor(onCentreRow(edgeList[k + 1]))) - 1,
                                     bright ? layout.bright : layout.dark});
    }
    return truth;
}
