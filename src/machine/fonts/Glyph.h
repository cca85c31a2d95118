// One character of a bitmap font: its UTF-8 key and its picture.
#pragma once

#include <cstring>

// A glyph points into its stored bitmap, whose first two bytes are width and height and whose
// rows follow, ceil(width / 8) bytes each. Glyphs are constant data and never freed.
class glyph {
public:
    constexpr glyph(const char* key, const unsigned char* storedBitmap, int width, int height)
        : key(key), bits(storedBitmap + 2), width(static_cast<unsigned char>(width)),
          height(static_cast<unsigned char>(height))
    {
    }

    // Whether the NUL-terminated character equals the key byte for byte.
    bool match(const char* character) const { return std::strcmp(character, key) == 0; }

    int bytesPerRow() const { return (width + 7) / 8; }

    const char* key;
    const unsigned char* bits;
    unsigned char width;
    unsigned char height;
};
