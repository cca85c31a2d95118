// The small monospaced font: every glyph 8 x 10, ASCII and six Latin-1 letters, no symbols.
#pragma once

#include "machine/fonts/OxelFont.h"

// Glyph tables are shared by every instance; the object holds only its name.
class SmallMonoFont final : public OxelFont {
public:
    static constexpr int NUM_CHARS = 101;

    SmallMonoFont();

    int getHeight() const override { return 10; }
    int getAscent() const override { return 10; }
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
