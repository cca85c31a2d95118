// The base of the LCD's bitmap fonts: UTF-8 scanning, glyph lookup and text layout.
#pragma once

#include "machine/fonts/Glyph.h"

#include <QList>

// A font turns a UTF-8 text into a row of glyphs with their left offsets. Concrete fonts keep
// their glyphs as class-wide constant data; an object holds only its name. Fonts are never
// deleted through this base, so it has no virtual destructor.
class OxelFont {
public:
    explicit OxelFont(const char* name);

    const char* getName() const { return name; }

    // Line height in pixels, descenders included.
    virtual int getHeight() const = 0;
    // Height of ordinary letters above the baseline.
    virtual int getAscent() const = 0;
    // The glyph whose key equals the `length` bytes at `utf8`; the font's UNDEFINED block when no
    // key does. Never null.
    virtual const glyph* getGlyph(const char* utf8, int length) const = 0;
    // Blank pixels between two neighbouring glyphs.
    virtual int separation() const = 0;

    // Lays out a NUL-terminated UTF-8 text: appends one glyph per character, then one left offset
    // per glyph of the whole list and the total width; returns the total width. Layout stops at
    // the first byte that starts no valid character.
    int getGlyphList(const char* text, QList<const glyph*>& glyphs, QList<int>& offsets) const;
    // The total width getGlyphList gives for the text.
    int getTextWidth(const char* text) const;

    // Byte length of the UTF-8 character starting at `p`, or -1 when none starts there.
    static int identifyChar(const char* p);
    // Copies `len` bytes (none when len <= 0) and a NUL to `dst`; returns `dst`.
    static char* extractChar(char* dst, const char* src, int len);
    // Debug dump of a text's bytes, marking character boundaries and invalid bytes.
    static void textInHex(const char* label, const char* text);

protected:
    ~OxelFont() = default;

    // The lookup every concrete font shares: a linear walk over its table.
    static const glyph* findGlyph(const glyph* const* table, int count, const glyph& undefined,
                                  const char* utf8, int length);

private:
    // Calls `onGlyph` for each glyph of the text in order; reports invalid UTF-8 and stops there.
    template <typename OnGlyph>
    void scanText(const char* text, OnGlyph onGlyph) const;

    const char* name;
};
