// The large proportional font: 16-row letters, 19-row descenders, 16-pixel digits for times.
#pragma once

#include "machine/fonts/OxelFont.h"

// Glyph tables are shared by every instance; the object holds only its name.
class LargeProFont final : public OxelFont {
public:
    static constexpr int NUM_CHARS = 119;

    LargeProFont();

    int getHeight() const override { return 19; }
    int getAscent() const override { return 16; }
    const glyph* getGlyph(const char* utf8, int length) const override
    {
        return findGlyph(thechars, NUM_CHARS, UNDEFINED, utf8, length);
    }
    int separation() const override { return 0; }

    // The glyphs in lookup order: printable ASCII, the font's Latin-1 letters, its symbols.
    static const glyph* const thechars[NUM_CHARS];
    // The block drawn for any character the font lacks (key "-", not in thechars).
    static const glyph UNDEFINED;
};
