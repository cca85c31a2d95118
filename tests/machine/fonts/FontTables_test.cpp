// The five fonts' metrics, repertoires, glyph sizes and stored glyph form against the font tables.
#include "machine/fonts/LargeProFont.h"
#include "machine/fonts/MediumProFont.h"
#include "machine/fonts/ResultProFont.h"
#include "machine/fonts/SmallMonoFont.h"
#include "machine/fonts/ThinMonoFont.h"

#include <QHash>
#include <QString>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>

namespace {

// Characters (UTF-8, symbol keys included) that share one glyph size.
struct SizeRow {
    int width;
    int height;
    // A UTF-8 string in which each character names one glyph, however many bytes it takes.
    const char* characters;
};

// One font and what its tables say about it.
struct FontCase {
    const char* name;
    // Builds a font object for the tests that need the font itself rather than only its table.
    std::function<std::shared_ptr<const OxelFont>()> make;
    // The font's glyph table, ordered as printable ASCII, then latin1, then symbols.
    const glyph* const* thechars;
    int count;
    int height;
    int ascent;
    // The literal count that NUM_CHARS must equal. It is 95 printable ASCII characters plus the
    // latin1 and symbol characters, for example 95 + 20 + 4 = 119 for the large font.
    int expectedCount;
    int undefinedWidth;
    int undefinedHeight;
    // When true, the undefined block's last column is blank as well as its first.
    bool undefinedRightBorder;
    // The non-ASCII characters that follow the 95 ASCII entries, in table order.
    const char* latin1;
    const char* symbols;
    std::vector<SizeRow> sizes;
};

// Twenty characters, shared as the latin1 set of the large, result and thin fonts.
const char* const latin20 = "¡ºÉÜßàáäçèéêíñóôöùúü";
const char* const digits = "0123456789";

std::string all(std::initializer_list<const char*> parts)
{
    std::string text;
    for (const char* p : parts)
        text += p;
    return text;
}

// Owned copies of the concatenated size rows, so that SizeRow can point into them.
const char* keep(const std::string& text)
{
    // Each string sits behind its own unique_ptr, so growing the vector never moves the characters
    // a returned pointer refers to. The strings are kept for the whole run.
    static std::vector<std::unique_ptr<std::string>> kept;
    kept.push_back(std::make_unique<std::string>(text));
    return kept.back()->c_str();
}

std::string printableAscii()
{
    std::string text;
    // Runs from 0x20 through 0x7E, the 95 printable ASCII characters.
    for (char c = 0x20; c <= 0x7E; ++c)
        text += c;
    return text;
}

std::vector<FontCase> fontCases()
{
    // Size rows built by concatenation go through keep, because a SizeRow only points at its
    // characters.
    return {
        {"largeprofont", [] { return std::make_shared<const LargeProFont>(); }, LargeProFont::thechars, LargeProFont::NUM_CHARS,
         19, 16, 119, 8, 16, false, latin20, "ēūđΘ",
         {{4, 16, "!,.:;|ilí"}, {4, 19, "¡"}, {5, 16, "`"}, {6, 16, " ']"}, {6, 19, "j"},
          {7, 16, "\"*[frt"}, {8, 16, "()-{}I"}, {9, 16, "^v"}, {10, 16, "/achknsuºßàáäñùúü"},
          {10, 19, "ç"}, {11, 16, "$>?~bdeoxzèéêóôö"}, {11, 19, "gpy"}, {12, 16, "+<KPRT"},
          {12, 19, "q"}, {13, 16, "\\NSUÜ"}, {14, 16, "#&=ABCDEFGHJLMOQVWYZwÉđēū"},
          {16, 16, keep(all({"%_Xm", digits}))}, {18, 16, "@"}, {32, 19, "Θ"}}},
        {"mediumprofont", [] { return std::make_shared<const MediumProFont>(); }, MediumProFont::thechars, MediumProFont::NUM_CHARS,
         13, 13, 125, 7, 13, true, "¡ºÁÈÉÙÜßàáäçèéêíñóôöùúü", "ēūđΘŽžπ",
         {{3, 13, "!',.:;`|il¡í"}, {4, 13, " \"()[]Ijt"}, {5, 13, "={}efrºèéê"},
          {6, 13, "*+<>?^~EFHJLTachknsuvÈÉßàáäçñùúü"}, {7, 13, "$/\\_ABCDGKPRSUZbdgopqxyzÁÙÜóôö"},
          {8, 13, keep(all({"#&-OQVYmw", digits, "đūŽžπ"}))}, {9, 13, "NX"}, {11, 13, "M"},
          {12, 13, "%@Wē"}, {32, 19, "Θ"}}},
        {"resultprofont", [] { return std::make_shared<const ResultProFont>(); }, ResultProFont::thechars, ResultProFont::NUM_CHARS,
         12, 12, 126, 8, 12, true, latin20, "ēūđΘŽžπκλαρ",
         {{2, 12, "'il"}, {2, 13, "|"}, {3, 12, ",./:;`¡í"}, {3, 13, "!"}, {4, 12, " \"+\\^fjrtκπ"},
          {4, 13, "()[]{}I"}, {5, 12, "<>hknouyzº"}, {5, 13, "J"},
          {6, 12, "*=?_~ALNPRTUVXYabcdegpqsvxÜàáäçèéêñóôöùúü"}, {7, 12, "$BCDEFHKSZÉß"},
          {8, 12, keep(all({"#&-@GMOQmw", digits, "λ"}))}, {8, 13, "đū"}, {10, 12, "%W"}, {12, 12, "Žž"},
          {12, 13, "ē"}, {16, 12, "αρ"}, {32, 19, "Θ"}}},
        {"smallmonofont", [] { return std::make_shared<const SmallMonoFont>(); }, SmallMonoFont::thechars, SmallMonoFont::NUM_CHARS,
         10, 10, 101, 8, 10, false, "ºàäçêñ", "",
         {{8, 10, keep(printableAscii() + "ºàäçêñ")}}},
        {"thinmonofont", [] { return std::make_shared<const ThinMonoFont>(); }, ThinMonoFont::thechars, ThinMonoFont::NUM_CHARS,
         11, 11, 122, 5, 11, true, latin20, "ēūđΘŽžλ",
         {{5, 11, keep(printableAscii() + latin20 + "Žž")}, {8, 11, "λ"}, {12, 13, "ē"}, {8, 13, "ūđ"}, {32, 19, "Θ"}}},
    };
}

// The characters of a UTF-8 text, each as its own UTF-8 text.
std::vector<std::string> characters(const char* text)
{
    std::vector<std::string> out;
    // Decoding to UCS-4 and encoding each code point back keeps multi-byte characters whole, so
    // "ñó" gives two strings of two bytes each.
    for (char32_t c : QString::fromUtf8(text).toUcs4())
        out.push_back(QString::fromUcs4(&c, 1).toStdString());
    return out;
}

class FontTables : public ::testing::TestWithParam<FontCase> {};

TEST_P(FontTables, MetricsAndName)
{
    const FontCase& c = GetParam();
    const std::shared_ptr<const OxelFont> font = c.make();
    EXPECT_STREQ(font->getName(), c.name);
    EXPECT_EQ(font->getHeight(), c.height);
    EXPECT_EQ(font->getAscent(), c.ascent);
    EXPECT_EQ(font->separation(), 0);
    EXPECT_EQ(c.count, c.expectedCount);
}

TEST_P(FontTables, RepertoireInTableOrder)
{
    const FontCase& c = GetParam();
    // The expected keys are printable ASCII in code order, then the latin1 characters, then the
    // symbols.
    std::vector<std::string> expected;
    for (char ascii = 0x20; ascii <= 0x7E; ++ascii)
        expected.push_back(std::string(1, ascii));
    for (const std::string& ch : characters(c.latin1))
        expected.push_back(ch);
    for (const std::string& ch : characters(c.symbols))
        expected.push_back(ch);
    // For the medium font this is 95 + 23 + 7 = 125.
    ASSERT_EQ(int(expected.size()), c.count);
    for (int i = 0; i < c.count; ++i)
        EXPECT_EQ(c.thechars[i]->key, expected[size_t(i)]) << "entry " << i;
}

TEST_P(FontTables, EveryGlyphHasItsTableSizeAndStoredForm)
{
    const FontCase& c = GetParam();
    QHash<QByteArray, std::pair<int, int>> sizes;
    for (const SizeRow& row : c.sizes)
        for (const std::string& ch : characters(row.characters)) {
            // A character listed in two rows would have two sizes, so it fails here before the
            // insert below overwrites the first size.
            EXPECT_FALSE(sizes.contains(QByteArray(ch.c_str()))) << ch << " listed twice";
            sizes.insert(QByteArray(ch.c_str()), {row.width, row.height});
        }
    // Equal sizes, together with the lookup below that needs every table key among them, tie the
    // rows to the table one to one.
    EXPECT_EQ(sizes.size(), c.count);
    for (int i = 0; i < c.count; ++i) {
        const glyph* g = c.thechars[i];
        ASSERT_TRUE(sizes.contains(QByteArray(g->key))) << g->key;
        const auto [w, h] = sizes.value(QByteArray(g->key));
        EXPECT_EQ(g->width, w) << g->key;
        EXPECT_EQ(g->height, h) << g->key;
        // The stored bitmap's header holds the same size, just before the rows.
        EXPECT_EQ(g->bits[-2], w) << g->key;
        EXPECT_EQ(g->bits[-1], h) << g->key;
        // Bits beyond the width are clear in every row.
        const int perRow = (w + 7) / 8;
        // The mask covers the bits past the width in the last byte. A width of 10 gives 2 bytes
        // per row and a mask of 0xFF >> 2 = 0x3F. A width that is a multiple of 8 shifts by 8,
        // giving 0, so nothing is checked.
        const unsigned char pad = static_cast<unsigned char>(0xFF >> (w % 8 == 0 ? 8 : w % 8));
        for (int row = 0; row < h; ++row)
            EXPECT_EQ(g->bits[row * perRow + perRow - 1] & pad, 0) << g->key << " row " << row;
    }
}

TEST_P(FontTables, GlyphsHaveInkExceptTheBlankOnes)
{
    const FontCase& c = GetParam();
    for (int i = 0; i < c.count; ++i) {
        const glyph* g = c.thechars[i];
        // Only the space and ž may be blank; every other glyph needs at least one set bit.
        const bool blank = std::string(g->key) == " " || std::string(g->key) == "ž";
        bool ink = false;
        for (int b = 0; b < g->height * g->bytesPerRow(); ++b)
            ink = ink || g->bits[b] != 0;
        EXPECT_EQ(ink, !blank) << g->key;
    }
}

TEST_P(FontTables, UndefinedIsABorderedBlockOutsideTheTable)
{
    const FontCase& c = GetParam();
    const std::shared_ptr<const OxelFont> font = c.make();
    const glyph* undefined = font->getGlyph("\xe2\x82\xac", 3);  // the euro sign is in no font
    // The undefined glyph carries the key "-", but the loop below shows it is none of the table's
    // entries.
    EXPECT_STREQ(undefined->key, "-");
    EXPECT_EQ(undefined->width, c.undefinedWidth);
    EXPECT_EQ(undefined->height, c.undefinedHeight);
    for (int i = 0; i < c.count; ++i)
        EXPECT_NE(c.thechars[i], undefined);
    // A width of 8 with no right border makes columns 1 to 7 black. The thin font's width of 5
    // with a right border makes columns 1 to 3 black.
    const int lastBlack = c.undefinedWidth - (c.undefinedRightBorder ? 2 : 1);
    for (int row = 0; row < undefined->height; ++row)
        for (int col = 0; col < undefined->width; ++col) {
            // Pixels run from the top bit of each byte, so column 0 is bit 0x80 of the row's first
            // byte.
            const bool black = undefined->bits[row * undefined->bytesPerRow() + col / 8] & (0x80 >> (col % 8));
            // Row 0, the last row and column 0 stay blank.
            const bool inside = row >= 1 && row <= undefined->height - 2 && col >= 1 && col <= lastBlack;
            EXPECT_EQ(black, inside) << "row " << row << " column " << col;
        }
}

INSTANTIATE_TEST_SUITE_P(AllFonts, FontTables, ::testing::ValuesIn(fontCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A linear search by key that returns nullptr when the table lacks the key.
const glyph* find(const glyph* const* table, int count, const char* key)
{
    for (int i = 0; i < count; ++i)
        if (std::string(table[i]->key) == key)
            return table[i];
    return nullptr;
}

TEST(SharedGlyphBits, KeySymbolsAndRunButtonShareOneArray)
{
    for (const char* key : {"ē", "ū", "đ"}) {
        const glyph* medium = find(MediumProFont::thechars, MediumProFont::NUM_CHARS, key);
        EXPECT_EQ(find(ResultProFont::thechars, ResultProFont::NUM_CHARS, key)->bits, medium->bits) << key;
        EXPECT_EQ(find(ThinMonoFont::thechars, ThinMonoFont::NUM_CHARS, key)->bits, medium->bits) << key;
        // The large font keeps its own arrays for these three symbols.
        EXPECT_NE(find(LargeProFont::thechars, LargeProFont::NUM_CHARS, key)->bits, medium->bits) << key;
    }
    // One array for Θ is shared by all four fonts that have it; the small font has no symbols.
    const glyph* run = find(LargeProFont::thechars, LargeProFont::NUM_CHARS, "Θ");
    EXPECT_EQ(find(MediumProFont::thechars, MediumProFont::NUM_CHARS, "Θ")->bits, run->bits);
    EXPECT_EQ(find(ResultProFont::thechars, ResultProFont::NUM_CHARS, "Θ")->bits, run->bits);
    EXPECT_EQ(find(ThinMonoFont::thechars, ThinMonoFont::NUM_CHARS, "Θ")->bits, run->bits);
}

TEST(MenuMarker, MediumSelectIsAnArrowWithItsLineOnRowSix)
{
    const glyph* select = find(MediumProFont::thechars, MediumProFont::NUM_CHARS, "Ž");
    // Ž is 8 pixels wide in the medium font, so each row is one byte and bits[row] is the whole
    // row. Only rows 3 to 9 have ink.
    for (int row = 0; row < 13; ++row)
        EXPECT_EQ(select->bits[row] != 0, row >= 3 && row <= 9) << "row " << row;
    EXPECT_EQ(select->bits[6], 0xFF);
}

}  // namespace
