// UTF-8 scanning, glyph lookup and text layout of the LCD fonts.
#include "machine/DebugPrintCapture.h"
#include "machine/fonts/LargeProFont.h"
#include "machine/fonts/MediumProFont.h"
#include "machine/fonts/ResultProFont.h"
#include "machine/fonts/SmallMonoFont.h"
#include "machine/fonts/ThinMonoFont.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The keys of the placed glyphs, their start offsets plus a final end offset, and the total width.
struct Layout {
    std::vector<std::string> keys;
    std::vector<int> offsets;
    int width;
};

Layout layOut(const OxelFont& font, const char* text)
{
    QList<const glyph*> glyphs;
    QList<int> offsets;
    Layout out;
    // getGlyphList returns the width and fills in one offset per glyph plus the end offset.
    out.width = font.getGlyphList(text, glyphs, offsets);
    for (const glyph* g : glyphs)
        out.keys.push_back(g->key);
    out.offsets.assign(offsets.begin(), offsets.end());
    return out;
}

TEST(IdentifyChar, LengthFromTheFirstByteAndItsContinuations)
{
    struct Case {
        const char* bytes;
        int length;
    };
    const Case cases[] = {
        {"A", 1},
        {"", 1},                                   // the terminator counts as ASCII
        {"\xc3\xa9", 2},                           // é
        {"\xe2\x82\xac", 3},                       // €
        {"\xf0\x9f\x98\x80", 4},                   // an emoji
        {"\xf8\x88\x80\x80\x80", 5},
        {"\xfc\x84\x80\x80\x80\x80", 6},
        {"\xc0\xaf", 2},                           // overlong "/" still counts as a character
        {"\x80", -1},                              // a lone continuation byte
        {"\xfe", -1},
        {"\xff", -1},
        {"\xc3", -1},                              // cut short by the end of the text
        {"\xe2\x82", -1},
        {"\xc3" "A", -1},                          // no continuation byte
        {"\xe2\x82" "A", -1},
    };
    // A result of -1 marks a byte that cannot start a character, or a sequence cut short. Lead
    // bytes for 5- and 6-byte forms are still accepted.
    for (const Case& c : cases)
        EXPECT_EQ(OxelFont::identifyChar(c.bytes), c.length) << QByteArray(c.bytes).toHex().constData();
}

TEST(ExtractChar, CopiesTheBytesAndTerminates)
{
    char buffer[8] = "xxxxxxx";
    // Copies exactly the given number of bytes, here the two of é, terminates them and returns the
    // buffer.
    EXPECT_EQ(OxelFont::extractChar(buffer, "\xc3\xa9zz", 2), buffer);
    EXPECT_STREQ(buffer, "\xc3\xa9");
    // A length of zero or less gives an empty string.
    EXPECT_STREQ(OxelFont::extractChar(buffer, "abc", 0), "");
    EXPECT_STREQ(OxelFont::extractChar(buffer, "abc", -3), "");
}

TEST(GetGlyphList, LayoutExamples)
{
    const LargeProFont large;
    const MediumProFont medium;
    struct Case {
        const OxelFont* font;
        const char* text;
        std::vector<int> offsets;
    };
    // Each offset is the previous offset plus the previous glyph's width. In "10:05" the digits
    // are 16 wide and the colon 4, giving 0, 16, 32, 36, 52 and 68.
    const Case cases[] = {
        {&large, "", {0}},
        {&large, "10:05", {0, 16, 32, 36, 52, 68}},
        {&medium, "Press", {0, 7, 12, 17, 23, 29}},
        {&medium, "Press \xce\x98", {0, 7, 12, 17, 23, 29, 33, 65}},
        // A lone 0xFF stops layout after A and B (14 pixels each in the large font).
        {&large, "AB\xff" "CD", {0, 14, 28}},
        {&large, "AB\xc3", {0, 14, 28}},
    };
    for (const Case& c : cases) {
        const Layout layout = layOut(*c.font, c.text);
        EXPECT_EQ(layout.offsets, c.offsets) << c.text;
        // The last offset equals the total width, which getTextWidth also returns. The empty text
        // gives the single offset 0 and a width of 0.
        EXPECT_EQ(layout.width, c.offsets.back()) << c.text;
        EXPECT_EQ(layout.keys.size() + 1, c.offsets.size()) << c.text;
        EXPECT_EQ(c.font->getTextWidth(c.text), c.offsets.back()) << c.text;
    }
}

TEST(GetGlyphList, MissingCharactersBecomeTheFontsUndefinedBlock)
{
    const LargeProFont large;
    const MediumProFont medium;
    const ResultProFont result;
    const SmallMonoFont small;
    const ThinMonoFont thin;
    struct Case {
        const OxelFont* font;
        const char* text;  // x, a character the font lacks, y
        int undefinedWidth;
    };
    // Each missing character takes the font's undefined width, for example 8 in the large font and
    // 5 in the thin font.
    const Case cases[] = {
        {&large, "x\xe2\x82\xacy", 8},          // €
        {&medium, "x\xe2\x82\xacy", 7},
        {&result, "x\xe2\x82\xacy", 8},
        {&small, "x\xe2\x82\xacy", 8},
        {&thin, "x\xe2\x82\xacy", 5},
        {&medium, "x\xce\xbay", 7},              // the large comma exists only in the result font
        {&small, "x\xc3\xa9y", 8},               // é is not in the small font
        {&medium, "x\xf0\x9f\x98\x80y", 7},      // a four-byte character is one character
        {&large, "x\xc0\xafy", 8},               // overlong "/" is not "/"
    };
    for (const Case& c : cases) {
        const Layout layout = layOut(*c.font, c.text);
        // A missing character becomes exactly one glyph between x and y, whatever its byte length.
        ASSERT_EQ(layout.keys.size(), 3u) << c.text;
        EXPECT_EQ(layout.keys[0], "x");
        EXPECT_EQ(layout.keys[1], "-") << c.text;
        EXPECT_EQ(layout.keys[2], "y");
        // offsets[1] is where the undefined glyph starts, which is the width of x.
        const int xWidth = layout.offsets[1];
        EXPECT_EQ(layout.offsets[2], xWidth + c.undefinedWidth) << c.text;
    }
}

TEST(GetGlyph, HyphenMinusIsNeverTheUndefinedBlock)
{
    const LargeProFont large;
    const MediumProFont medium;
    const ResultProFont result;
    const SmallMonoFont small;
    const ThinMonoFont thin;
    for (const OxelFont* font : std::vector<const OxelFont*>{&large, &medium, &result, &small, &thin}) {
        // The real hyphen and the undefined block share the key "-", so the test tells them apart
        // by pointer and by width.
        const glyph* hyphen = font->getGlyph("-", 1);
        const glyph* undefined = font->getGlyph("\xe2\x82\xac", 3);
        EXPECT_STREQ(hyphen->key, "-");
        EXPECT_NE(hyphen, undefined) << font->getName();
        const Layout layout = layOut(*font, "-");
        EXPECT_EQ(layout.width, hyphen->width) << font->getName();
    }
    EXPECT_EQ(large.getGlyph("-", 1)->width, 8);
    EXPECT_EQ(medium.getGlyph("-", 1)->width, 8);
}

TEST(GetGlyph, LooksUpOnlyTheGivenBytes)
{
    const MediumProFont medium;
    // Only the first byte of "Press" is looked up, so the result is P and not the undefined block.
    EXPECT_STREQ(medium.getGlyph("Press", 1)->key, "P");
    EXPECT_STREQ(medium.getGlyph("\xc5\xbd rest", 2)->key, "\xc5\xbd");
    // Lengths that no UTF-8 character has match nothing instead of overrunning the key buffer.
    const glyph* undefined = medium.getGlyph("\xe2\x82\xac", 3);
    EXPECT_EQ(medium.getGlyph("abcdefghijk", 9), undefined);
    // A length of zero likewise yields the undefined block.
    EXPECT_EQ(medium.getGlyph("a", 0), undefined);
}

TEST(GetGlyphList, OffsetsCoverGlyphsAlreadyInTheList)
{
    const MediumProFont medium;
    // The list starts with P's glyph already in it.
    QList<const glyph*> glyphs{medium.getGlyph("P", 1)};
    QList<int> offsets;
    // The returned width and the offsets include the glyph already in the list: P is 7 wide and r
    // is 5, giving 0, 7 and 12.
    EXPECT_EQ(medium.getGlyphList("r", glyphs, offsets), 12);
    EXPECT_EQ(offsets, (QList<int>{0, 7, 12}));
}

TEST(GetGlyphList, InvalidTextIsReportedOnceAndCut)
{
    const LargeProFont large;
    DebugPrintCapture prints;
    // Layout stops at the 0xFF byte after A and B, which are 14 pixels each, for a width of 28.
    const Layout layout = layOut(large, "AB\xff" "CD");
    const QString text = prints.take();
    EXPECT_EQ(layout.width, 28);
    // The message with the valid start AB must appear exactly once.
    EXPECT_EQ(text.count(QStringLiteral(": INVALID utf8 string: AB")), 1) << text.toStdString();
}

TEST(TextInHex, MarksCharacterBoundariesAndInvalidBytes)
{
    DebugPrintCapture prints;
    OxelFont::textInHex("label", "a\xc3\xa9\xff" "b");
    const QString text = prints.take();
    // In the expected line, the invalid byte shows as U+FFFD in the text. In the hex, a lead byte
    // of a longer character is followed by "-" and an invalid byte by "<".
    EXPECT_TRUE(text.contains(QStringLiteral(" label: text: a\u00e9\ufffdb /  61  c3- a9  ff< 62 \n")))
        << text.toStdString();
}

}  // namespace
