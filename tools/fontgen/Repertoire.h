// What the generator draws: every font's glyphs with their names, keys and exact cell sizes.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// How a glyph's pixels are made: rendered from the TrueType font, or drawn by the generator.
enum class Art {
    Text, Undefined, Enter, UpArrow, DownArrow, SmallOxel, MenuSelect, MenuUnselect,
    LargePeriod, LargeComma, Super9Slash, AmLigature, PmLigature
};

// One glyph to generate.
struct GlyphSpec {
    QByteArray name;    // SPACE, CAPITAL_A, ENTER, ...
    QString character;  // the key as text
    int width;
    int height;
    Art art;
    bool shared;        // its bits are the one array several fonts share
};

// How text glyphs of a font are rendered into their cells.
struct RenderStyle {
    QString fontFile;  // a DejaVu file of fonts-dejavu-core
    int pixelSize;
    int baseline;      // cell row just below the baseline (letters sit on row baseline - 1)
    int rightGap;      // blank columns kept at the right edge of proportional glyphs
    int minStretch;    // narrowest horizontal stretch (percent) allowed when a glyph is too wide
    bool widenDigits;  // stretch digits to fill their cells (the large font's clock digits)
};

// One font: its class name, rendering and glyphs in table order, and its UNDEFINED block.
struct FontSpec {
    QByteArray className;
    RenderStyle style;
    QList<GlyphSpec> glyphs;
    GlyphSpec undefined;
    bool undefinedRightBorder;
    // Letters drawn by hand instead of rendered (see HandDrawn.h).
    QHash<QString, QStringList> handDrawn;
};

// The five fonts in the order LargeProFont, MediumProFont, ResultProFont, SmallMonoFont, ThinMonoFont.
QList<FontSpec> allFonts(const QString& fontDir);

// The glyphs whose bits are shared between fonts (drawn once, at their medium-font size).
QList<GlyphSpec> sharedGlyphs();
