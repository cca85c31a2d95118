// Renders characters of a TrueType font, without smoothing, into exact glyph cells.
#pragma once

#include "CellImage.h"
#include "Repertoire.h"

#include <QFont>
#include <QRect>

// One rendered text with its ink box in scratch coordinates (baseline at SCRATCH_BASELINE).
struct Ink {
    QImage scratch;
    QRect box;  // empty when nothing was drawn
};

// Draws text with hinting and no anti-aliasing; squeezes it horizontally when it is wider than
// its cell, and centres the ink in the cell with the baseline on the style's row.
class TextRenderer {
public:
    static constexpr int SCRATCH_BASELINE = 80;

    explicit TextRenderer(const RenderStyle& style);

    // The text in a width x height cell. Reports on stderr any ink cut off at the top or bottom.
    CellImage render(const QString& text, int width, int height, const QByteArray& name) const;
    // The text's ink alone, squeezed to at most maxWidth columns.
    CellImage tight(const QString& text, int maxWidth) const;

private:
    Ink draw(const QString& text, int stretch) const;
    Ink fitted(const QString& text, int maxWidth) const;

    RenderStyle style;
    QString family;
};
