// Pixel drawings of the symbol glyphs and of the fixed pictures (own artwork: a ring mark and
// the word OXEL).
#include "SymbolArt.h"

#include "TextRenderer.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace {

// Copies the black pixels of `src` into `dst` at (x, y), as black or (inverted) white.
void blit(CellImage& dst, const CellImage& src, int x, int y, bool black = true)
{
    for (int row = 0; row < src.height(); ++row)
        for (int col = 0; col < src.width(); ++col)
            if (src.at(col, row))
                dst.set(x + col, y + row, black);
}

// The Enter key: a bar down the right side turning left into an arrow along a two-row stem.
CellImage enter(int w, int h)
{
    CellImage cell(w, h);
    const int stem = (h * 2) / 3;         // lower stem row
    const int head = h / 4;               // arrowhead length in columns
    const int barX = w - 3;               // right bar, two columns, one blank column after it
    cell.fillRect(barX, 2, 2, stem - 1);
    cell.fillRect(head + 1, stem - 1, barX + 2 - (head + 1), 2);
    for (int k = 0; k <= head; ++k)
        cell.fillRect(k, stem - 1 - k, 1, 2 + 2 * k);
    return cell;
}

// A filled triangle pointing up (or down), its base one column narrower than the cell.
CellImage arrow(int w, int h, int baseline, bool up)
{
    CellImage cell(w, h);
    const int half = (w - 1) / 2;
    const int rows = std::min(baseline - 2, 2 * half + 2);
    const int top = (baseline - rows) / 2;
    for (int r = 0; r < rows; ++r) {
        const int reach = (r * half + (rows - 1) / 2) / (rows - 1);
        const int row = up ? top + r : top + rows - 1 - r;
        cell.fillRect(half - reach, row, 2 * reach + 1, 1);
    }
    return cell;
}

// The menu marker: a right-pointing arrow (a two-pixel chevron when the cell is very narrow).
CellImage menuSelect(int w, int h)
{
    CellImage cell(w, h);
    if (w < 6) {
        const int mid = h / 2;
        for (int k = -2; k <= 2; ++k) {
            cell.set(2 - std::abs(k), mid + k);
            cell.set(3 - std::abs(k), mid + k);
        }
        return cell;
    }
    const int mid = h / 2;  // 6 in a 13-row cell
    const int reach = (h - 6) / 2;
    cell.fillRect(0, mid, w, 1);
    for (int k = 1; k <= reach; ++k) {
        cell.set(w - 1 - k, mid - k);
        cell.set(w - 1 - k, mid + k);
    }
    return cell;
}

// The enlarged decimal point (and comma): a 3 x 3 dot on the baseline.
CellImage largeSeparator(int w, int h, int baseline, bool comma)
{
    CellImage cell(w, h);
    const int x = (w - 1 - 3) / 2 + (w > 4 ? 1 : 0);
    cell.fillRect(std::max(0, x), baseline - 3, 3, 3);
    if (comma) {
        cell.set(std::max(0, x) + 2, baseline);
        cell.set(std::max(0, x) + 1, baseline + 1);
    }
    return cell;
}

// A superscript 9 followed by a slash that reaches the baseline. A blank column keeps the 9 clear
// of the slash and the last column keeps the slash clear of the letter after it, so the slash
// has the columns between them.
CellImage super9Slash(int w, int h, int baseline)
{
    CellImage cell(w, h);
    const char* nine[5] = {"###", "#.#", "###", "..#", "###"};
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 3; ++c)
            if (nine[r][c] == '#')
                cell.set(c, r + 1);
    const int first = 4;
    const int columns = w - 1 - first;
    if (columns < 2)
        throw std::runtime_error("the superscript 9 and slash need a cell of at least 7 columns");
    const int rows = baseline - 1;
    for (int r = 0; r < rows; ++r)
        cell.set(first + (columns - 1) - r * columns / rows, 1 + r);
    return cell;
}

// A stadium (a bar with half-disc ends) filling the cell less `inset` pixels on every side, filled
// or as its one-pixel edge. Drawn from each pixel centre's distance to the centre line, so that
// the left and right halves and the top and bottom halves mirror each other exactly.
void stadium(CellImage& cell, int inset, bool filled, bool black)
{
    const double radius = cell.height() / 2.0 - inset;
    const double middle = cell.height() / 2.0;
    const double leftCentre = cell.height() / 2.0;
    const double rightCentre = cell.width() - cell.height() / 2.0;
    auto inside = [&](int x, int y) {
        const double px = x + 0.5;
        const double dx = px < leftCentre ? leftCentre - px : (px > rightCentre ? px - rightCentre : 0.0);
        return std::hypot(dx, y + 0.5 - middle) <= radius;
    };
    for (int y = 0; y < cell.height(); ++y)
        for (int x = 0; x < cell.width(); ++x) {
            // The edge: inside pixels with a side neighbour outside.
            const bool edge = !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
            if (inside(x, y) && (filled || edge))
                cell.set(x, y, black);
        }
}

QImage canvas(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// The word mark in DejaVu Sans Bold, squeezed to at most maxWidth columns.
CellImage word(const QString& boldFontFile, int pixelSize, const QString& text, int maxWidth)
{
    const TextRenderer renderer({boldFontFile, pixelSize, 0, 0, 50, false});
    return renderer.tight(text, maxWidth);
}

// The ring mark: a rotor seen from above, a ring with a hub.
void ringMark(QPainter& painter, const QRect& box, int ringWidth)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawEllipse(box);
    painter.setBrush(Qt::white);
    painter.drawEllipse(box.adjusted(ringWidth, ringWidth, -ringWidth, -ringWidth));
    painter.setBrush(Qt::black);
    const int hub = box.width() / 4;
    painter.drawEllipse(QRect(box.center().x() - hub / 2, box.center().y() - hub / 2, hub + 1, hub + 1));
}

}  // namespace

CellImage drawSymbol(Art art, int width, int height, int baseline, const TextRenderer& letters)
{
    switch (art) {
    case Art::Enter: return enter(width, height);
    case Art::UpArrow: return arrow(width, height, baseline, true);
    case Art::DownArrow: return arrow(width, height, baseline, false);
    case Art::MenuSelect: return menuSelect(width, height);
    case Art::MenuUnselect: return CellImage(width, height);
    case Art::LargePeriod: return largeSeparator(width, height, baseline, false);
    case Art::LargeComma: return largeSeparator(width, height, baseline, true);
    case Art::Super9Slash: return super9Slash(width, height, baseline);
    case Art::AmLigature: return letters.render(QStringLiteral("AM"), width, height, "AM_LIGATURE");
    case Art::PmLigature: return letters.render(QStringLiteral("PM"), width, height, "PM_LIGATURE");
    default: break;
    }
    throw std::runtime_error("no drawing for this symbol");
}

CellImage drawUndefined(int width, int height, bool rightBorder)
{
    CellImage cell(width, height);
    cell.fillRect(1, 1, width - 1 - (rightBorder ? 1 : 0), height - 2);
    return cell;
}

CellImage drawRunSymbol()
{
    // The run button in small: an outlined pill with the word in pixel capitals, both centred.
    CellImage cell(32, 19);
    stadium(cell, 0, false, true);
    const CellImage text = CellImage::fromRows({".###..#...#.#####.#...",
                                                "#...#.#...#.#.....#...",
                                                "#...#..#.#..#.....#...",
                                                "#...#...#...####..#...",
                                                "#...#..#.#..#.....#...",
                                                "#...#.#...#.#.....#...",
                                                ".###..#...#.#####.####"},
                                               22, 7);
    blit(cell, text, 5, 6);
    return cell;
}

CellImage drawOxelButton(const QString& boldFontFile)
{
    // A black pill with a white inner rim and the word in white.
    CellImage cell(64, 37);
    stadium(cell, 0, true, true);
    stadium(cell, 2, false, false);
    const CellImage text = word(boldFontFile, 16, QStringLiteral("OXEL"), 44);
    blit(cell, text, (64 - text.width()) / 2, (37 - text.height()) / 2, false);
    return cell;
}

CellImage drawExclamation()
{
    // A warning triangle with a thick rim and an exclamation mark.
    QImage image = canvas(72, 52);
    {
        QPainter painter(&image);
        QPainterPath outer;
        outer.moveTo(36, 0);
        outer.lineTo(71.5, 51.5);
        outer.lineTo(0.5, 51.5);
        outer.closeSubpath();
        QPainterPath inner;
        inner.moveTo(36, 10);
        inner.lineTo(63, 47);
        inner.lineTo(9, 47);
        inner.closeSubpath();
        painter.fillPath(outer.subtracted(inner), Qt::black);
        painter.fillRect(QRect(33, 18, 6, 17), Qt::black);
        painter.fillRect(QRect(33, 38, 6, 5), Qt::black);
    }
    return CellImage::fromImage(image);
}

CellImage drawOxelLogo(const QString& boldFontFile)
{
    // The ring mark at the left, the word across the rest of the width.
    QImage image = canvas(160, 39);
    {
        QPainter painter(&image);
        ringMark(painter, QRect(2, 2, 35, 35), 6);
    }
    CellImage cell = CellImage::fromImage(image);
    const CellImage text = word(boldFontFile, 40, QStringLiteral("OXEL"), 112);
    blit(cell, text, 44 + (114 - text.width()) / 2, (39 - text.height()) / 2);
    return cell;
}

CellImage drawOxelLogoTM(const QString& boldFontFile)
{
    // "TM" small at the top, beside the word's cap line.
    CellImage cell(16, 39);
    const CellImage text = word(boldFontFile, 9, QStringLiteral("TM"), 15);
    blit(cell, text, 0, 6);
    return cell;
}
