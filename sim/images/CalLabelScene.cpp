// The calibration label inside the instrument: three level strips of bands on a card.
#include "images/CalLabelScene.h"

#include <algorithm>
#include <cmath>

namespace {

// Border line distances in inches, as the label analysis holds them.
constexpr float LEFT_LINE_INCH = 0.089f;
constexpr float RIGHT_LINE_INCH[3] = {0.045f, 0.157f, 0.246f};
constexpr double INCH_TO_MM = 25.4;

const char* const POSITION_NAMES[7] = {"meniscus", "pltPlasma", "lmPlt", "gransLm", "rbcGrans", "floatBottom", "closure"};

// Band layout of the standard label at 44 pixels per millimetre: I1 to I6 of each level. Level 2
// is bright at the columns of the analysis's two vertical profiles (278 and 556, +-20), levels 1
// and 3 are uniformly dim there, and level 3's second band ends early enough for its far border
// line. I3 is the last valley column before the peak, I4 the last column of the peak.
constexpr std::array<std::array<int, 6>, 3> STANDARD_BANDS = {{
    {150, 250, 310, 340, 370, 530},
    {150, 340, 379, 409, 450, 612},
    {150, 240, 310, 340, 360, 521},
}};

// The peak's sides rise from the valley to this share of its top, which it reaches in the middle.
constexpr double PEAK_SHOULDER = 0.7;

// 0 before `edge`, 1 after it, a smooth step of `ramp` rows centred on it.
double smoothRise(double x, double edge, double ramp)
{
    if (ramp <= 0)
        return x >= edge ? 1.0 : 0.0;
    const double t = std::clamp((x - edge) / ramp + 0.5, 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

Rgb mix(const Rgb& a, const Rgb& b, double t)
{
    return Rgb{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

}  // namespace

double CalLabelScene::leftLineMm()
{
    return double(float(LEFT_LINE_INCH * INCH_TO_MM));
}

double CalLabelScene::rightLineMm(int level)
{
    return double(float(RIGHT_LINE_INCH[level] * INCH_TO_MM));
}

int CalLabelScene::rightLineColumn(int level, int floatBottom, double pixelsPerMm)
{
    // The analysis steps 15 columns out from the band's last column (floatBottom - 1).
    return floatBottom - 1 + LINE_SEARCH_STEP + int(std::lround(rightLineMm(level) * pixelsPerMm));
}

int CalLabelScene::leftLineColumn(int meniscus, double pixelsPerMm)
{
    return meniscus - LINE_SEARCH_STEP - int(std::lround(leftLineMm() * pixelsPerMm));
}

CalLabelScene::Level CalLabelScene::fromLengths(int meniscus, const std::array<int, 6>& lengths)
{
    Level level;
    level.positions[0] = meniscus;
    for (int k = 0; k < 6; ++k)
        level.positions[k + 1] = level.positions[k] + lengths[k];
    return level;
}

CalLabelScene::CalLabelScene(double pixelsPerMm) : ppm(pixelsPerMm)
{
    width = IMAGE_WIDTH;
    height = IMAGE_HEIGHT;
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < 6; ++k)
            levels[i].positions[k] = STANDARD_BANDS[i][k];
        levels[i].positions[6] = rightLineColumn(i, STANDARD_BANDS[i][5], ppm);
    }
}

QString CalLabelScene::widthsText(int level) const
{
    const std::array<int, 7>& p = levels[level].positions;
    QStringList parts;
    for (int k = 1; k < 7; ++k)
        parts << QString::number(double(p[k] - p[0]), 'g', 6);
    return parts.join(QLatin1Char(','));
}

int CalLabelScene::levelRow(int level) const
{
    const int top = labelTop + rowOffset;
    const int bottom = labelBottom + rowOffset;
    const int middle = int(std::floor((top + bottom) / 2.0));
    if (level == 0)
        return int(top + (middle - top) / 3.0);
    if (level == 1)
        return middle;
    return int(bottom - (bottom - middle) / 3.0);
}

Rgb CalLabelScene::levelColour(const Level& level, int column) const
{
    const std::array<int, 7>& p = level.positions;
    const int leftLine = leftLineColumn(p[0], ppm);
    if (column > leftLine - lineWidth && column <= leftLine)
        return line;
    if (column >= p[6] && column < p[6] + lineWidth)
        return line;
    if (column >= p[0] && column < p[1])
        return firstBand;
    if (column >= p[1] && column <= p[2])
        return valley;
    if (column > p[2] && column <= p[3]) {
        // A tent on shoulders: one highest column in the middle, steep sides at I3 and I4.
        const double middle = (p[2] + 1 + p[3]) / 2.0;
        const double half = (p[3] - p[2]) / 2.0;
        const double height = PEAK_SHOULDER + (1 - PEAK_SHOULDER) * (1 - std::abs(column - middle) / half);
        return mix(valley, peak, height);
    }
    if (column > p[3] && column < p[4])
        return valley;
    if (column >= p[4] && column < p[5])
        return secondBand;
    return paper;
}

double CalLabelScene::cardShare(double labelRow) const
{
    // Centred half a row past the edge rows, so the steepest step starts at them.
    return smoothRise(labelRow, labelTop + 0.5, edgeRamp) * (1.0 - smoothRise(labelRow, labelBottom + 0.5, edgeRamp));
}

double CalLabelScene::centreColumn() const
{
    return (width - 1) / 2.0;
}

double CalLabelScene::centreRow() const
{
    return (labelTop + labelBottom) / 2.0;
}

double CalLabelScene::tiltRadians() const
{
    return tiltDegrees * M_PI / 180.0;
}

int CalLabelScene::firstColumnFrom(int row, int labelColumn) const
{
    // A label column covers the image columns whose label column rounds to it, from half a
    // column before it; back through the tilt on this image row.
    const double theta = tiltRadians();
    const double dy = row - rowOffset - centreRow();
    const double dx = (labelColumn - 0.5 - centreColumn() - dy * std::sin(theta)) / std::cos(theta);
    return int(std::ceil(centreColumn() + dx + colOffset));
}

Rgb CalLabelScene::colourAt(int row, int col) const
{
    // Back from the image to the label: undo the offset, then the tilt about the label's centre.
    const double theta = tiltRadians();
    const double dx = col - colOffset - centreColumn();
    const double dy = row - rowOffset - centreRow();
    const double labelCol = centreColumn() + dx * std::cos(theta) + dy * std::sin(theta);
    const double labelRow = centreRow() - dx * std::sin(theta) + dy * std::cos(theta);

    const double share = cardShare(labelRow);
    if (share <= 0)
        return background;
    const double third = (labelBottom - labelTop) / 3.0;
    const int strip = labelRow < labelTop + third ? 0 : labelRow < labelTop + 2 * third ? 1 : 2;
    const Rgb card = levelColour(levels[strip], int(std::lround(labelCol)));
    return mix(background, card, share);
}

SceneTruth CalLabelScene::truth() const
{
    SceneTruth truth;
    truth.kind = QStringLiteral("calLabel");
    truth.width = width;
    truth.height = height;
    truth.ppm = ppm;
    truth.rows[QStringLiteral("labelTop")] = labelTop + rowOffset;
    truth.rows[QStringLiteral("labelBottom")] = labelBottom + rowOffset;
    truth.values[QStringLiteral("tiltDegrees")] = tiltDegrees;
    truth.values[QStringLiteral("rowOffset")] = rowOffset;
    truth.values[QStringLiteral("colOffset")] = colOffset;
    for (int i = 0; i < 3; ++i) {
        const QString prefix = QStringLiteral("level%1.").arg(i + 1);
        const std::array<int, 7>& p = levels[i].positions;
        const int row = levelRow(i);
        truth.rows[prefix + QStringLiteral("row")] = row;
        // I3 and I4 are the last columns before a change, the others the first after one.
        for (int k = 0; k < 7; ++k) {
            const bool lastBefore = k == 2 || k == 3;
            truth.boundaries[prefix + QLatin1String(POSITION_NAMES[k])] =
                lastBefore ? firstColumnFrom(row, p[k] + 1) - 1 : firstColumnFrom(row, p[k]);
        }
        truth.boundaries[prefix + QStringLiteral("leftLine")] = firstColumnFrom(row, leftLineColumn(p[0], ppm) + 1) - 1;
        truth.bands.append(TruthBand{prefix + QStringLiteral("firstBand"), p[0] + colOffset, p[1] - 1 + colOffset,
                                     firstBand, row});
        truth.bands.append(TruthBand{prefix + QStringLiteral("secondBand"), p[4] + colOffset, p[5] - 1 + colOffset,
                                     secondBand, row});
        truth.settings[QStringLiteral("label.level%1.widths").arg(i + 1)] = widthsText(i);
    }
    return truth;
}
