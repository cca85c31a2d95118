// The generator's own drawings: key symbols, menu markers, separators and the fixed pictures.
#pragma once

#include "CellImage.h"
#include "Repertoire.h"

#include <QString>

class TextRenderer;

// Draws a symbol glyph in a width x height cell; `baseline` is the font's baseline row and
// `letters` renders text for the ligatures.
CellImage drawSymbol(Art art, int width, int height, int baseline, const TextRenderer& letters);

// The UNDEFINED block: black with a one-pixel blank border at top, bottom and left, and at the
// right when asked.
CellImage drawUndefined(int width, int height, bool rightBorder);

// The run-button symbol glyph (32 x 19), shared by the fonts that have it.
CellImage drawRunSymbol();
// The fixed pictures; `boldFontFile` is the DejaVu Sans Bold file for the word mark.
CellImage drawOxelButton(const QString& boldFontFile);
CellImage drawExclamation();
CellImage drawOxelLogo(const QString& boldFontFile);
CellImage drawOxelLogoTM(const QString& boldFontFile);
