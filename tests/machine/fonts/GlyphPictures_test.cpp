// Every character of a font must look different from every other: no two glyphs share a picture.
#include "machine/fonts/LargeProFont.h"
#include "machine/fonts/MediumProFont.h"
#include "machine/fonts/ResultProFont.h"
#include "machine/fonts/SmallMonoFont.h"
#include "machine/fonts/ThinMonoFont.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

// One font's glyph table.
struct FontGlyphs {
    const char* name;
    const glyph* const* thechars;
    int count;
};

std::vector<FontGlyphs> fonts()
{
    return {
        {"largeprofont", LargeProFont::thechars, LargeProFont::NUM_CHARS},
        {"mediumprofont", MediumProFont::thechars, MediumProFont::NUM_CHARS},
        {"resultprofont", ResultProFont::thechars, ResultProFont::NUM_CHARS},
        {"smallmonofont", SmallMonoFont::thechars, SmallMonoFont::NUM_CHARS},
        {"thinmonofont", ThinMonoFont::thechars, ThinMonoFont::NUM_CHARS},
    };
}

bool black(const glyph* g, int row, int column)
{
    return g->bits[row * g->bytesPerRow() + column / 8] & (0x80 >> (column % 8));
}

// What a reader sees of a glyph: its ink cut to the ink's box, and the row where the ink starts
// (an apostrophe and a comma may have the same ink at different heights). Empty when blank.
std::string seen(const glyph* g)
{
    int top = g->height, bottom = -1, left = g->width, right = -1;
    for (int row = 0; row < g->height; ++row)
        for (int column = 0; column < g->width; ++column)
            if (black(g, row, column)) {
                top = std::min(top, row);
                bottom = std::max(bottom, row);
                left = std::min(left, column);
                right = std::max(right, column);
            }
    if (bottom < 0)
        return {};
    std::string picture = "from row " + std::to_string(top) + "\n";
    for (int row = top; row <= bottom; ++row) {
        for (int column = left; column <= right; ++column)
            picture += black(g, row, column) ? '#' : '.';
        picture += '\n';
    }
    return picture;
}

class GlyphPictures : public ::testing::TestWithParam<FontGlyphs> {};

TEST_P(GlyphPictures, NoTwoCharactersLookAlike)
{
    const FontGlyphs& font = GetParam();
    std::map<std::string, std::string> firstWithPicture;
    for (int i = 0; i < font.count; ++i) {
        const std::string key = font.thechars[i]->key;
        const std::string picture = seen(font.thechars[i]);
        if (picture.empty())
            continue;  // the space and the unselected menu marker, blank by design (FontTables checks)
        const auto [first, isNew] = firstWithPicture.emplace(picture, key);
        EXPECT_TRUE(isNew) << "'" << first->second << "' and '" << key << "' look alike:\n" << picture;
    }
}

INSTANTIATE_TEST_SUITE_P(AllFonts, GlyphPictures, ::testing::ValuesIn(fonts()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
